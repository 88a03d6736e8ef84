// Pens, brushes and fonts by id, freed with the surface they were made for.
#include "registry.h"

namespace gdi {
namespace detail {
namespace {

// Map nodes stay put while others are added or erased, so a pointer handed out by get holds until
// its own entry goes.
std::map<ObjectId, ObjectRecord>& objects() {
    static std::map<ObjectId, ObjectRecord> all;
    return all;
}
ObjectId lastObject = 0;

ObjectId add(SurfaceId owner, Object value) {
    // Owner 0 skips the surface check. Both refusals come before the counter moves, so a refused
    // call uses up no id.
    if (lastObject == INT32_MAX || (owner != 0 && !findSurface(owner)))
        return 0;
    objects().emplace(++lastObject, ObjectRecord{owner, std::move(value)});
    return lastObject;
}

template <typename T> const T* get(ObjectId id) {
    auto it = objects().find(id);
    // An id of another kind gives null here too: get_if checks which type the variant holds.
    return it == objects().end() ? nullptr : std::get_if<T>(&it->second.value);
}

} // namespace

void dropObjectsOf(SurfaceId owner) {
    // Must not be called with 0, which would drop the objects kept for the life of the process;
    // deleteSurface passes the id of a surface it has found, and those start at 1.
    std::erase_if(objects(), [owner](const auto& entry) { return entry.second.owner == owner; });
}

} // namespace detail

ObjectId createPen(SurfaceId owner, const QPen& pen) {
    return detail::add(owner, pen);
}

ObjectId createBrush(SurfaceId owner, const QBrush& brush) {
    return detail::add(owner, brush);
}

ObjectId createFont(SurfaceId owner, const QFont& font, int escapement) {
    return detail::add(owner, detail::FontRecord{font, escapement});
}

const QPen* pen(ObjectId id) {
    return detail::get<QPen>(id);
}

const QBrush* brush(ObjectId id) {
    return detail::get<QBrush>(id);
}

const QFont* font(ObjectId id) {
    const detail::FontRecord* record = detail::get<detail::FontRecord>(id);
    return record ? &record->font : nullptr;
}

int fontEscapement(ObjectId id) {
    const detail::FontRecord* record = detail::get<detail::FontRecord>(id);
    return record ? record->escapement : 0;
}

bool deleteObject(ObjectId id) {
    return detail::objects().erase(id) == 1;
}

int liveObjectCount() {
    return int(detail::objects().size());
}

} // namespace gdi
