// keloMatrix: the table behind the grid editors of Kelo objects. It lays out
// a collection (one row per member) or one object whose properties are
// parallel lists (one row per element) with one column per key of the
// "SheetOrder" list; row 0 holds the captions and column 0 the first key.
// The editors change the cells in memory and write them back one by one or
// all at once; a restore copy is taken whenever the table is built.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/grid_text.h"
#include "objects/kelo_collection.h"
#include "objects/kelo_object.h"

namespace controls {

class keloMatrix : public vb::Object {
  public:
    std::string className() const override { return "keloMatrix"; }

    bool UseKeyword = false;

    // count > 0 sets the number of data rows. An empty collection or a
    // first member without "SheetOrder" gives "" and an empty table.
    std::string GetGridCollection(std::shared_ptr<objects::keloCollection> collection,
                                  int32_t count = 0);
    std::string GetGridObject(std::shared_ptr<objects::keloObject> object);
    std::string MatrixString();

    std::string TextMatrix(int32_t row, int32_t col) const;
    void setTextMatrix(int32_t row, int32_t col, const std::string& text);
    void SetGridItem(int32_t row, int32_t col, const std::string& text);
    std::string GetGridItem(int32_t row, int32_t col);
    void ToggleGridBool(int32_t row, int32_t col);
    std::string GetEType(int32_t row, int32_t col);
    std::string GetDisplayType(int32_t row, int32_t col);
    int32_t GetDisplayChoices(int32_t row, int32_t col);
    std::string GetDisplayChoice(int32_t row, int32_t col, int32_t item);
    std::string GetLimit(int32_t row, int32_t col, int32_t item);
    std::string ChoiceString(int32_t row, int32_t col);
    void SaveWholeGrid();
    void Restore();

    int32_t rows() const { return grid_.rows(); }
    int32_t cols() const { return grid_.cols(); }

  private:
    // The object a cell's property lives on, and its element index.
    objects::keloObject& target(int32_t row);
    int32_t element(int32_t row) const { return collectionMode_ ? -1 : row - 1; }
    const std::string& key(int32_t col) const;
    bool readKeys(objects::keloObject& first);
    void checkCell(int32_t row, int32_t col) const;

    std::shared_ptr<objects::keloCollection> collection_;
    std::shared_ptr<objects::keloObject> object_;
    bool collectionMode_ = false;
    std::vector<std::string> keys_;
    TextGrid grid_, restore_;
};

} // namespace controls
