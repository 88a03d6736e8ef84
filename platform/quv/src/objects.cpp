#include "objects.h"

namespace quv {

Object::Object(Kind kind, Context* context) : kind_(kind), context_(context) {
    // Every object keeps its context alive, so a string can always leave the
    // context's table, even after quv_context_done.
    if (kind != Kind::Context) {
        context_->retain();
        context_->counted(1);
    }
}

Object::~Object() {
    if (kind_ != Kind::Context) {
        context_->counted(-1);
        context_->release();
    }
}

void Object::release() {
    if (--references_ == 0)
        delete this;
}

String::~String() {
    context()->forget(this);
}

Context::~Context() = default;

Ref<String> Context::intern(std::string_view text) {
    auto it = strings_.find(text);
    if (it != strings_.end())
        return Ref<String>::share(it->second);
    auto* string = new String(this, std::string(text));
    strings_.emplace(std::string_view(string->text()), string);
    return Ref<String>::adopt(string);
}

void Context::done() {
    if (done_)
        return;
    done_ = true;
    textCallback = nullptr;
    percentCallback = nullptr;
    release();
}

} // namespace quv
