/*
 * Builds a modal dialog over a local HistogramDimensions model, with one row per axis holding an X
 * button, a Y button and a range of bins. Clicks and range choices go into the model at once, and
 * the model answers which range boxes are to be seen. OK asks the model to accept the whole choice
 * and keeps the dialog open when it refuses.
 */
#include "hist_compress_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "displays/plain_text.h"
#include "plots/histogram_dimensions.h"

namespace plots::ui {

bool runHistogramDimensionDialog(objects::Channel& channel, QWidget* parent) {
    HistogramDimensions model(channel);
    // A channel the model refuses gets a message instead of the dialog, and the caller sees the
    // same false as after Cancel.
    if (!model.refusal().empty()) {
        displays::PlainMessageBox(parent, QMessageBox::Warning, "Tazmero",
                                  QString::fromStdString(model.refusal()));
        return false;
    }
    QDialog dialog(parent);
    dialog.setWindowTitle(QString::fromStdString(model.caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* frame = new QGroupBox("Dimensions To Display");
    auto* grid = new QGridLayout(frame);
    grid->addWidget(displays::PlainLabel("Histogram Axis"), 0, 0);
    grid->addWidget(displays::PlainLabel("X"), 0, 1);
    grid->addWidget(displays::PlainLabel("Y"), 0, 2);
    grid->addWidget(displays::PlainLabel("Bins To Consider"), 0, 3, 1, 3);
    // Two groups keep the X and Y choices apart; without them all the radio buttons in the frame
    // would exclude one another. The id of a button is its axis index.
    QButtonGroup columns, rows;
    std::vector<QComboBox*> lowers, uppers;
    std::vector<QLabel*> tos;
    for (std::size_t i = 0; i < model.axes.size(); ++i) {
        const auto& a = model.axes[i];
        // Grid row 0 holds the headings, so axis 0 goes into row 1.
        const int r = int(i) + 1;
        auto* axis = displays::PlainLabel(QString::fromStdString(a.caption));
        axis->setFrameShape(QFrame::Box);
        grid->addWidget(axis, r, 0);
        auto* x = new QRadioButton;
        auto* y = new QRadioButton;
        columns.addButton(x, int(i));
        rows.addButton(y, int(i));
        grid->addWidget(x, r, 1);
        grid->addWidget(y, r, 2);
        auto* lower = new QComboBox;
        auto* upper = new QComboBox;
        for (const auto& c : a.choices) {
            lower->addItem(QString::fromStdString(c));
            upper->addItem(QString::fromStdString(c));
        }
        lower->setCurrentIndex(a.lowerPosition);
        upper->setCurrentIndex(a.upperPosition);
        auto* to = displays::PlainLabel("To");
        grid->addWidget(lower, r, 3);
        grid->addWidget(to, r, 4);
        grid->addWidget(upper, r, 5);
        lowers.push_back(lower);
        uppers.push_back(upper);
        tos.push_back(to);
    }
    if (auto* b = rows.button(model.row))
        b->setChecked(true);
    // A negative column means none is chosen, and the X mark then falls on the row's axis: row 1
    // with column -1 marks X and Y on axis 1. An id with no button gives null and marks nothing.
    if (auto* b = columns.button(model.column >= 0 ? model.column : model.row))
        b->setChecked(true);
    auto visibility = [&] {
        for (std::size_t i = 0; i < lowers.size(); ++i) {
            lowers[i]->setVisible(model.rangeShown(int(i)));
            uppers[i]->setVisible(model.upperShown(int(i)));
            tos[i]->setVisible(model.upperShown(int(i)));
        }
    };
    // idClicked comes from the user's clicks and not from setChecked, so the marks set above leave
    // the model as it was.
    QObject::connect(&rows, &QButtonGroup::idClicked, &dialog, [&](int id) {
        model.row = id;
        visibility();
    });
    QObject::connect(&columns, &QButtonGroup::idClicked, &dialog, [&](int id) {
        model.column = id;
        visibility();
    });
    for (std::size_t i = 0; i < lowers.size(); ++i) {
        // The upper box follows the lower: choosing position 4 below moves it to 4 as well. That
        // move does not run the upper box's handler, since activated is sent for user choices
        // alone. The index i is captured by value because the loop variable does not outlive the
        // loop.
        QObject::connect(lowers[i], &QComboBox::activated, &dialog, [&, i](int position) {
            model.setLower(int(i), position);
            uppers[i]->setCurrentIndex(position);
            visibility();
        });
        QObject::connect(uppers[i], &QComboBox::activated, &dialog,
                         [&, i](int position) { model.axes[i].upperPosition = position; });
    }
    visibility();
    auto* display = new QComboBox;
    display->addItems({"Bin centres", "Bin limits"});
    display->setCurrentIndex(model.showBinLimits ? 1 : 0);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK");
    auto* cancel = new QPushButton("Cancel");
    buttons->addWidget(displays::PlainLabel("Bin Display"));
    buttons->addWidget(display);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        // Of all the choices only this one is still outside the model, so it is stored before
        // Accept looks at them.
        model.showBinLimits = display->currentIndex() == 1;
        const std::string refusal = model.Accept();
        if (!refusal.empty()) {
            displays::PlainMessageBox(&dialog, QMessageBox::Warning, "Tazmero",
                                      QString::fromStdString(refusal));
            return;
        }
        dialog.accept();
    });
    return dialog.exec() == QDialog::Accepted;
}

} // namespace plots::ui
