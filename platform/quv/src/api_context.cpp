// The C interface: context, files, tags, iterators, strings, references.
#define QUV_BUILDING
#include "model.h"

#include <cstdio>
#include <cstring>

using namespace quv;

namespace {

Context* contextOf(quv_handle h) {
    return as<Context>(h, Kind::Context);
}

// A usable context: not yet done.
Context* liveContext(quv_handle h) {
    Context* c = contextOf(h);
    return c && !c->isDone() ? c : nullptr;
}

// Fills a new iterator with shared references to the items, in list order. quv_iterator_next then
// walks this list of its own, not the vector the caller passed in.
template <typename T> quv_handle iterate(Context* context, const std::vector<Ref<T>>& items) {
    auto* it = new Iterator(context);
    for (const Ref<T>& item : items)
        it->items.push_back(Ref<Object>::share(item.get()));
    return toHandle(it);
}

} // namespace

extern "C" {

QUV_EXPORT quv_handle quv_context_new(void) {
    return toHandle(new Context());
}

QUV_EXPORT void quv_context_done(quv_handle context) {
    if (Context* c = contextOf(context))
        c->done();
}

// The lookup is contextOf, not liveContext, so a context being done is not in itself a reason to
// answer the empty text.
QUV_EXPORT const char* quv_context_last_error(quv_handle context) {
    Context* c = contextOf(context);
    return c ? c->lastError().c_str() : "";
}

// -1 stands for a handle that is no context, which keeps 0 free as a real count.
QUV_EXPORT int64_t quv_context_live_objects(quv_handle context) {
    Context* c = contextOf(context);
    return c ? c->live() : -1;
}

QUV_EXPORT void quv_set_progress_callbacks(quv_handle context, void* data, quv_text_callback text,
                                           quv_percent_callback percent) {
    if (Context* c = liveContext(context)) {
        c->progressData = data;
        c->textCallback = text;
        c->percentCallback = percent;
    }
}

// Zero and negative counts are both stored as 0.
QUV_EXPORT void quv_ignore_trailing_garbage(quv_handle context, int64_t bytes) {
    if (Context* c = liveContext(context))
        c->trailingGarbage = bytes > 0 ? bytes : 0;
}

QUV_EXPORT int32_t quv_file_is_quv(quv_handle context, const char* fileName) {
    if (!liveContext(context) || !fileName)
        return 0;
    std::FILE* f = std::fopen(fileName, "rb");
    if (!f)
        return 0;
    // All eight bytes must be there although only the first four are compared, so a file of five
    // bytes that begins with KQUV still answers 0. Nothing is put in the context's error for a
    // file that cannot be opened.
    char header[8];
    bool is = std::fread(header, 1, sizeof header, f) == sizeof header &&
              std::memcmp(header, "KQUV", 4) == 0;
    std::fclose(f);
    return is ? 1 : 0;
}

QUV_EXPORT quv_handle quv_file_open(quv_handle context, const char* fileName) {
    Context* c = liveContext(context);
    if (!c || !fileName)
        return nullptr;
    // Empties the error left by an earlier call, so that a text found after this open does not
    // come from before it.
    c->fail("");
    // take() passes the reference on to the caller, who gives it back with quv_release.
    return toHandle(openContainer(*c, fileName).take());
}

QUV_EXPORT quv_handle quv_get_tags(quv_handle object) {
    Object* o = fromHandle(object);
    if (!o)
        return nullptr;
    // Each cast relies on the kind just tested. Kinds without a list of tags answer null, which
    // differs from an object with no tags: that one gets an iterator that ends at once.
    switch (o->kind()) {
    case Kind::File:
        return iterate(o->context(), static_cast<File*>(o)->tags);
    case Kind::Channel:
        return iterate(o->context(), static_cast<Channel*>(o)->tags);
    case Kind::Test:
        return iterate(o->context(), static_cast<Test*>(o)->tags);
    case Kind::Dimension:
        return iterate(o->context(), static_cast<Dimension*>(o)->tags);
    default:
        return nullptr;
    }
}

QUV_EXPORT quv_handle quv_get_channels(quv_handle file) {
    File* f = as<File>(file, Kind::File);
    return f ? iterate(f->context(), f->channels) : nullptr;
}

QUV_EXPORT quv_handle quv_get_dimensions(quv_handle channel) {
    Channel* c = as<Channel>(channel, Kind::Channel);
    return c ? iterate(c->context(), c->dimensions) : nullptr;
}

// Both pointers are required, and neither is written unless the answer is 1. The engineering value
// is raw x scale + offset.
QUV_EXPORT int32_t quv_dimension_get_transform(quv_handle dimension, double* scale,
                                               double* offset) {
    Dimension* d = as<Dimension>(dimension, Kind::Dimension);
    if (!d || !scale || !offset)
        return 0;
    *scale = d->scale;
    *offset = d->offset;
    return 1;
}

QUV_EXPORT quv_handle quv_iterator_next(quv_handle iterator) {
    Iterator* it = as<Iterator>(iterator, Kind::Iterator);
    if (!it || it->next >= it->items.size())
        return nullptr;
    // The handle is lent: no reference is added here, and the iterator's list goes on holding the
    // item. A caller who wants it for longer than the iterator must call quv_retain. After the
    // last item next stays at the end, so further calls keep answering null.
    return toHandle(it->items[it->next++].get());
}

QUV_EXPORT quv_handle quv_get_containing_test(quv_handle channel) {
    Channel* c = as<Channel>(channel, Kind::Channel);
    if (!c || !c->test)
        return nullptr;
    // A second Ref is made from the channel's and then given away, so unlike the items of an
    // iterator this handle comes with a reference that the caller has to release.
    return toHandle(Ref<Test>(c->test).take());
}

QUV_EXPORT quv_handle quv_get_name_s(quv_handle channel) {
    Channel* c = as<Channel>(channel, Kind::Channel);
    // Lent from the channel without adding a reference, as are the id and value strings of a tag
    // below.
    return c ? toHandle(c->name.get()) : nullptr;
}

QUV_EXPORT quv_handle quv_tag_get_id_s(quv_handle tag) {
    Tag* t = as<Tag>(tag, Kind::Tag);
    return t ? toHandle(t->id.get()) : nullptr;
}

QUV_EXPORT const char* quv_tag_get_id(quv_handle tag) {
    Tag* t = as<Tag>(tag, Kind::Tag);
    return t ? t->id->text().c_str() : nullptr;
}

QUV_EXPORT quv_handle quv_tag_get_value_s(quv_handle tag) {
    Tag* t = as<Tag>(tag, Kind::Tag);
    return t ? toHandle(t->value.get()) : nullptr;
}

// A handle that is no tag answers -1 too. quv_attach_spigot takes a tag only when its group is 0
// or more, so -1 never leads to blocks.
QUV_EXPORT int32_t quv_tag_get_group(quv_handle tag) {
    Tag* t = as<Tag>(tag, Kind::Tag);
    return t ? t->group : -1;
}

QUV_EXPORT quv_handle quv_string_get(quv_handle context, const char* text, int32_t length) {
    Context* c = liveContext(context);
    // Null text is accepted only with length 0 and then means the empty string. The length is
    // taken as given, not found by a search for a terminator, so text may hold zero bytes.
    if (!c || (!text && length != 0) || length < 0)
        return nullptr;
    return toHandle(c->intern(std::string_view(text ? text : "", size_t(length))).take());
}

QUV_EXPORT const char* quv_string_text(quv_handle string) {
    String* s = as<String>(string, Kind::String);
    return s ? s->text().c_str() : nullptr;
}

// Counts bytes, not characters; -1 means the handle is no string, while an empty string answers 0.
QUV_EXPORT int32_t quv_string_length(quv_handle string) {
    String* s = as<String>(string, Kind::String);
    return s ? int32_t(s->text().size()) : -1;
}

QUV_EXPORT void quv_release(quv_handle object) {
    Object* o = fromHandle(object);
    if (!o)
        return;
    // The context goes through quv_context_done only, so that a stray release
    // cannot free it under its objects.
    if (o->kind() == Kind::Context)
        return;
    o->release();
}

// Contexts are left uncounted here because quv_release ignores them as well. The handle comes back
// unchanged in every case, null included, so the call can be used inside an expression.
QUV_EXPORT quv_handle quv_retain(quv_handle object) {
    Object* o = fromHandle(object);
    if (o && o->kind() != Kind::Context)
        o->retain();
    return object;
}

} // extern "C"
