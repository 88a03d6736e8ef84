/*
 * Presents the members of a collection, or the elements of one object, as a text grid and writes
 * cells back. A load fixes the source, reads the column keys from SheetOrder, puts captions in row
 * 0 and values below, and ends in MatrixString, which also takes the snapshot for Restore. After
 * that, setTextMatrix changes the grid alone, while the item methods go through target() and key()
 * straight to the objects. SaveWholeGrid is the step that carries the grid's cells over to them.
 */
#include "controls/kelo_matrix.h"

#include "objects/kelo_api.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace controls {

using objects::keloObject;

bool keloMatrix::readKeys(keloObject& first) {
    keys_.clear();
    // An object without the property counts as having no columns, which ends the load with an
    // empty grid.
    int32_t count = objects::modKELOapi::HasProperty(first.Handle(), "SheetOrder")
                        ? first.size("SheetOrder")
                        : 0;
    for (int32_t i = 0; i < count; ++i)
        keys_.push_back(vb::CStr(first.StrValue("SheetOrder", i)));
    return !keys_.empty();
}

// A count of zero or less takes the whole collection. The keys and captions of the first member
// serve for all rows.
std::string keloMatrix::GetGridCollection(std::shared_ptr<objects::keloCollection> collection,
                                          int32_t count) {
    collection_ = std::move(collection);
    // One source is held at a time, and collectionMode_ tells target() which one to use.
    object_.reset();
    collectionMode_ = true;
    grid_ = TextGrid();
    if (!collection_ || collection_->Count() == 0)
        return MatrixString();
    std::shared_ptr<keloObject> first = collection_->Item(vb::Variant(int32_t(1)));
    if (!readKeys(*first))
        return MatrixString();
    int32_t rows = count > 0 ? count : collection_->Count();
    // Rows beyond the collection have no member to show.
    rows = std::min(rows, collection_->Count());
    int32_t cols = int32_t(keys_.size());
    // The extra row is for the captions. Members count from 1, so grid row r is member r without
    // any shift.
    grid_ = TextGrid(rows + 1, cols);
    for (int32_t c = 0; c < cols; ++c)
        grid_.at(0, c) = UseKeyword ? keys_[c] : first->label(keys_[c]);
    for (int32_t r = 1; r <= rows; ++r) {
        std::shared_ptr<keloObject> member = collection_->Item(vb::Variant(r));
        // A row is a whole member here, so StrValue gets -1 where GetGridObject passes an element
        // number.
        for (int32_t c = 0; c < cols; ++c)
            grid_.at(r, c) = vb::CStr(member->StrValue(keys_[c], -1));
    }
    return MatrixString();
}

std::string keloMatrix::GetGridObject(std::shared_ptr<keloObject> object) {
    object_ = std::move(object);
    collection_.reset();
    collectionMode_ = false;
    grid_ = TextGrid();
    if (!object_ || !readKeys(*object_))
        return MatrixString();
    // The first key's size sets the number of rows for all columns. A negative size counts as 0
    // and leaves the caption row alone.
    int32_t rows = std::max(object_->size(keys_[0]), 0);
    int32_t cols = int32_t(keys_.size());
    grid_ = TextGrid(rows + 1, cols);
    for (int32_t c = 0; c < cols; ++c)
        grid_.at(0, c) = UseKeyword ? keys_[c] : object_->label(keys_[c]);
    // Elements count from 0: grid row 1 shows element 0.
    for (int32_t r = 1; r <= rows; ++r)
        for (int32_t c = 0; c < cols; ++c)
            grid_.at(r, c) = vb::CStr(object_->StrValue(keys_[c], r - 1));
    return MatrixString();
}

std::string keloMatrix::MatrixString() {
    // Loads that find nothing come through here too, so restore_ never keeps the cells of an
    // earlier source.
    restore_ = grid_;
    std::string text;
    for (int32_t r = 0; r < grid_.rows(); ++r) {
        for (int32_t c = 0; c < grid_.cols(); ++c) {
            if (c > 0)
                text += '\t';
            text += grid_.at(r, c);
        }
        text += "\r\n";
    }
    return text;
}

void keloMatrix::checkCell(int32_t row, int32_t col) const {
    if (!grid_.contains(row, col))
        vb::raise(vb::errSubscriptOutOfRange);
}

std::string keloMatrix::TextMatrix(int32_t row, int32_t col) const {
    checkCell(row, col);
    return grid_.at(row, col);
}

void keloMatrix::setTextMatrix(int32_t row, int32_t col, const std::string& text) {
    checkCell(row, col);
    grid_.at(row, col) = text;
}

// In a collection the row chooses the member; with a single object each row leads to the same
// object, and element(row) tells the rows apart.
keloObject& keloMatrix::target(int32_t row) {
    if (collectionMode_) {
        if (!collection_)
            vb::raise(vb::errObjectRequired);
        return *collection_->Item(vb::Variant(row));
    }
    if (!object_)
        vb::raise(vb::errObjectRequired);
    return *object_;
}

const std::string& keloMatrix::key(int32_t col) const {
    if (col < 0 || col >= int32_t(keys_.size()))
        vb::raise(vb::errSubscriptOutOfRange);
    return keys_[col];
}

// Writes to the object and leaves grid_ alone, so TextMatrix goes on answering the old text.
void keloMatrix::SetGridItem(int32_t row, int32_t col, const std::string& text) {
    vb::Variant value(text);
    target(row).setStrValue(key(col), element(row), value);
}

std::string keloMatrix::GetGridItem(int32_t row, int32_t col) {
    return vb::CStr(target(row).StrValue(key(col), element(row)));
}

void keloMatrix::ToggleGridBool(int32_t row, int32_t col) {
    keloObject& o = target(row);
    vb::Variant v = o.value(key(col), element(row));
    o.setValue(key(col), element(row), vb::Variant(!vb::CBool(v)));
}

std::string keloMatrix::GetEType(int32_t row, int32_t col) {
    return target(row).etype(key(col));
}

std::string keloMatrix::GetDisplayType(int32_t row, int32_t col) {
    return target(row).DisplayType(key(col));
}

int32_t keloMatrix::GetDisplayChoices(int32_t row, int32_t col) {
    return target(row).DisplayChoices(key(col));
}

std::string keloMatrix::GetDisplayChoice(int32_t row, int32_t col, int32_t item) {
    return target(row).DisplayChoice(key(col), item);
}

std::string keloMatrix::GetLimit(int32_t row, int32_t col, int32_t item) {
    return target(row).Limit(key(col), item);
}

std::string keloMatrix::ChoiceString(int32_t row, int32_t col) {
    keloObject& o = target(row);
    // The display type goes before the element type, which is asked when the former is empty.
    std::string type = o.DisplayType(key(col));
    if (type.empty())
        type = o.etype(key(col));
    if (type != "LIST")
        return type;
    std::string text = "LIST";
    int32_t n = o.DisplayChoices(key(col));
    // Choices count from 1 and follow one per line, as in LIST, A, B on three lines.
    for (int32_t i = 1; i <= n; ++i)
        text += "\r\n" + o.DisplayChoice(key(col), i);
    return text;
}

// Captions in row 0 are not values, and column 0 is not written either. If a cell raises an error,
// the cells before it are already stored.
void keloMatrix::SaveWholeGrid() {
    for (int32_t r = 1; r < grid_.rows(); ++r)
        for (int32_t c = 1; c < grid_.cols(); ++c)
            SetGridItem(r, c, grid_.at(r, c));
}

// Brings back the cells that grid and snapshot share, then stores the whole grid, so objects
// changed through SetGridItem are set back too.
void keloMatrix::Restore() {
    for (int32_t r = 1; r < std::min(grid_.rows(), restore_.rows()); ++r)
        for (int32_t c = 1; c < std::min(grid_.cols(), restore_.cols()); ++c)
            grid_.at(r, c) = restore_.at(r, c);
    SaveWholeGrid();
}

} // namespace controls
