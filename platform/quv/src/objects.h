// The objects behind libquv's handles. Every handle is an Object with a
// reference count; objects that need another object to stay alive (a channel
// its file, a spigot its channel) hold a reference to it.
#pragma once

#include "quv/quv.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quv {

class Context;

enum class Kind : uint8_t {
    Context,
    String,
    File,
    Test,
    Channel,
    Dimension,
    Tag,
    Iterator,
    Spigot,
    Output,
    Histogram,
    Stream,
};

class Object {
  public:
    Object(Kind kind, Context* context);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Kind kind() const { return kind_; }
    Context* context() const { return context_; }
    void retain() { ++references_; }
    int64_t references() const { return references_; }
    // Drops one reference; the object is deleted with its last one.
    void release();

  private:
    Kind kind_;
    int64_t references_ = 1;
    Context* context_;
};

// A reference held by one object on another, given back on destruction.
template <typename T> class Ref {
  public:
    Ref() = default;
    // Adopts an owned reference.
    static Ref adopt(T* object) {
        Ref r;
        r.object_ = object;
        return r;
    }
    // Adds a reference to a borrowed object.
    static Ref share(T* object) {
        if (object)
            object->retain();
        return adopt(object);
    }
    Ref(Ref&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = other.object_;
            other.object_ = nullptr;
        }
        return *this;
    }
    Ref(const Ref& other) : object_(other.object_) {
        if (object_)
            object_->retain();
    }
    Ref& operator=(const Ref& other) {
        if (this != &other) {
            reset();
            object_ = other.object_;
            if (object_)
                object_->retain();
        }
        return *this;
    }
    ~Ref() { reset(); }
    void reset() {
        if (object_)
            object_->release();
        object_ = nullptr;
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Gives the reference to the caller.
    T* take() {
        T* o = object_;
        object_ = nullptr;
        return o;
    }

  private:
    T* object_ = nullptr;
};

class String : public Object {
  public:
    String(Context* context, std::string text)
        : Object(Kind::String, context), text_(std::move(text)) {}
    ~String() override;
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

class Context : public Object {
  public:
    Context() : Object(Kind::Context, this) {}
    ~Context() override;

    // The interned string of text, with a reference for the caller.
    Ref<String> intern(std::string_view text);
    void forget(String* string) { strings_.erase(string->text()); }

    void fail(std::string reason) { lastError_ = std::move(reason); }
    const std::string& lastError() const { return lastError_; }

    void counted(int64_t change) { live_ += change; }
    int64_t live() const { return live_; }
    // The context lives until quv_context_done and its last object.
    void done();
    bool isDone() const { return done_; }

    void* progressData = nullptr;
    quv_text_callback textCallback = nullptr;
    quv_percent_callback percentCallback = nullptr;
    int64_t trailingGarbage = 0;

  private:
    std::unordered_map<std::string_view, String*> strings_;
    std::string lastError_;
    int64_t live_ = 0;
    bool done_ = false;
};

// Handles as the C interface passes them.
inline quv_handle toHandle(Object* object) {
    return reinterpret_cast<quv_handle>(object);
}
inline Object* fromHandle(quv_handle handle) {
    return reinterpret_cast<Object*>(handle);
}
// The object of handle when it is of kind K, else null.
template <typename T> T* as(quv_handle handle, Kind kind) {
    Object* object = fromHandle(handle);
    return object && object->kind() == kind ? static_cast<T*>(object) : nullptr;
}

} // namespace quv
