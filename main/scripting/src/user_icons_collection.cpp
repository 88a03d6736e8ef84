/*
 * Keeps a keyed list of icons, counted from 1, and each icon's back pointer to it. Add and Load
 * both finish in enter, which files the icon under its key; Clear empties the list through Remove.
 * Both paths refresh the menus at the end. Shortcut lookups treat 0 as no shortcut.
 */
#include "scripting/scripting_services.h"
#include "scripting/user_icons.h"

namespace scripting {

namespace {

// The Shortcuts menu follows every change of the shortcuts.
void menusFollow() {
    if (auto* s = services())
        s->applyFeatureVisibility();
}

} // namespace

// The icons are shared, so one held elsewhere can outlive the collection and must not keep a
// pointer to it.
UserIconsCollection::~UserIconsCollection() {
    for (const auto& icon : members_.items())
        icon->Collection = nullptr;
}

std::shared_ptr<UserIcon> UserIconsCollection::enter(std::shared_ptr<UserIcon> icon,
                                                     const std::string& key) {
    members_.add(icon, key);
    icon->key = key;
    icon->Caption = key;
    icon->Collection = this;
    menusFollow();
    return icon;
}

std::shared_ptr<UserIcon> UserIconsCollection::Add() {
    auto icon = std::make_shared<UserIcon>();
    if (!icon->NewObject())
        return nullptr;
    ++nextNumber_;
    return enter(icon, "Icon" + std::to_string(nextNumber_));
}

std::shared_ptr<UserIcon> UserIconsCollection::Load(int32_t handle, const vb::Variant& key) {
    auto icon = std::make_shared<UserIcon>();
    icon->setHandle(handle);
    std::string name;
    if (key.isMissing()) {
        ++nextNumber_;
        name = "Icon" + std::to_string(nextNumber_);
    } else {
        name = vb::CStr(key);
    }
    return enter(icon, name);
}

std::shared_ptr<UserIcon> UserIconsCollection::Item(const vb::Variant& indexKey) const {
    return members_.at(members_.positionOf(indexKey));
}

void UserIconsCollection::Remove(const vb::Variant& indexKey) {
    const std::size_t position = members_.positionOf(indexKey);
    // This reference keeps the icon alive after it leaves the list, for the two calls on it below.
    auto icon = members_.at(position);
    members_.remove(position);
    icon->Collection = nullptr;
    icon->CloseWindow();
    menusFollow();
}

void UserIconsCollection::Clear() {
    // Counts down so that a removal never shifts an index still to come: three icons go as 3, 2,
    // 1.
    for (int32_t i = Count(); i >= 1; --i)
        Remove(vb::Variant(i));
}

void UserIconsCollection::Run(int32_t hotKey) {
    if (hotKey == 0)
        return;
    // A copy: a shortcut's play may change the collection (a workspace load
    // empties it); a shortcut removed meanwhile is not run.
    for (const auto& icon : members_.items())
        if (icon->Collection == this && icon->HotKey() == hotKey)
            icon->Run();
}

int32_t UserIconsCollection::IndexFromHotKey(int32_t hotKey) {
    if (hotKey == 0)
        return 0;
    // The last match wins: if icons 1 and 3 share the shortcut, the answer is 3, while Run plays
    // both.
    int32_t found = 0;
    for (int32_t i = 1; i <= Count(); ++i)
        if (members_.at(std::size_t(i))->HotKey() == hotKey)
            found = i;
    return found;
}

void UserIconsCollection::SavePositions() {
    for (const auto& icon : members_.items())
        icon->SavePosition();
    menusFollow();
}

} // namespace scripting
