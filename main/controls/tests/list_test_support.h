// An owner window with a list and its timer, as the program's windows place
// them, and helpers that click rows through the real widget.
#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

#include "controls/list_object.h"

namespace controls_test {

// Logs the actions it is asked for as text, in call order. ListMatches and GroupNumber answer from
// hidden and groups without logging, so a reload or filter adds nothing to calls through them.
struct RecordingOwner : controls::ListOwner {
    void SetSelectedItems() override { calls.push_back("SetSelectedItems"); }
    bool ListMatches(int32_t row) override { return hidden.count(row) == 0; }
    // Rows count from 1, so row 1 reads groups[0]; a row past the end of the vector is in group 0.
    // Row must be at least 1.
    int32_t GroupNumber(int32_t row) override {
        return row - 1 < int32_t(groups.size()) ? groups[row - 1] : 0;
    }
    void DeleteAction() override { calls.push_back("DeleteAction"); }
    bool MoveRow(int32_t& direction) override {
        calls.push_back("MoveRow " + std::to_string(direction));
        return true;
    }
    void ShowPopup() override { calls.push_back("ShowPopup"); }
    std::vector<std::string> calls;
    std::set<int32_t> hidden;
    std::vector<int32_t> groups;
};

struct ListWindow {
    ListWindow() : view(new controls::ListView(&window)), timer(new QTimer(&window)) {
        window.resize(420, 300);
        view->setGeometry(0, 0, 420, 300);
        list.frm = &owner;
        list.lv = view;
        list.tmr = timer;
        list.InitList();
        window.show();
        QApplication::processEvents();
    }
    // Drops the old headers first, so a second fill replaces the columns. The log is cleared last,
    // which leaves a test only the calls its own actions cause.
    void fill(const std::string& text, std::vector<std::pair<std::string, std::string>> columns) {
        list.ClearColumnHeaders();
        for (auto& [caption, type] : columns)
            list.AddColumnHeader(caption, type, 0);
        list.ListString = text;
        list.UpdateList();
        owner.calls.clear();
    }
    // Positions count from 1 and model rows from 0: position 3 is model row 2. The point is in
    // viewport coordinates, which is why click sends the event to the viewport.
    QPoint rowPoint(int32_t position) const {
        return view->visualRect(view->list().index(position - 1, 1)).center();
    }
    void click(int32_t position, Qt::KeyboardModifiers modifiers = {},
               Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(view->viewport(), button, modifiers, rowPoint(position));
    }
    std::vector<int32_t> picks() const {
        std::vector<int32_t> p;
        for (int32_t i = 1; i <= list.NumPicked(); ++i)
            p.push_back(list.PickIndex(i));
        return p;
    }
    std::vector<int32_t> selectedRows() const {
        std::vector<int32_t> s;
        for (int32_t r = 1; r <= list.Count(); ++r)
            if (view->list().selected(r))
                s.push_back(r);
        return s;
    }
    std::vector<std::string> column(int col) const {
        std::vector<std::string> texts;
        for (int32_t r = 1; r <= list.Count(); ++r)
            texts.push_back(list.TextMatrix(r, col));
        return texts;
    }

    // Declared first because the view and timer take it as parent. Destruction runs in reverse, so
    // list and owner go before the window deletes those two.
    QWidget window;
    controls::ListView* view;
    QTimer* timer;
    RecordingOwner owner;
    controls::ListObject list;
};

} // namespace controls_test
