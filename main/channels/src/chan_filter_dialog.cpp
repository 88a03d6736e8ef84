/*
 * Offers the runs, channel names and data modes of the main channel list as three lists of tick
 * boxes. FormFilters fills them from the channels with filterTexts, the same function the filter
 * later compares with, so the item texts must stay exactly as it made them. OK collects the ticked
 * texts, lets the filter mark the channels and has the channel list window rebuild its rows.
 */
#include "channels/chan_filter_dialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "channels/chan_filter.h"
#include "channels/chan_list_window.h"
#include "objects/channel.h"

namespace channels {

namespace {

QListWidget* addFrame(QHBoxLayout* row, const char* caption, const char* allCaption,
                      QCheckBox*& all) {
    auto* frame = new QGroupBox(caption);
    auto* layout = new QVBoxLayout(frame);
    auto* list = new QListWidget(frame);
    all = new QCheckBox(allCaption, frame);
    layout->addWidget(list, 1);
    layout->addWidget(all);
    row->addWidget(frame, 1);
    // clicked comes from the user only, not from setChecked, so FormFilters can set the box
    // without running through the items. The list is the context object, so the connection ends
    // with it.
    QObject::connect(all, &QCheckBox::clicked, list, [list](bool on) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    });
    return list;
}

std::vector<std::string> ticked(const QListWidget* list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            texts.push_back(list->item(i)->text().toStdString());
    return texts;
}

} // namespace

frmChanFilter::frmChanFilter(shell::ApplicationModel& app, frmChanList& list)
    : QDialog(&list, Qt::Tool), app_(app), chanList_(list) {
    setObjectName("frmChanFilter");
    setWindowTitle("Channels List Filter");
    resize(680, 451); // 10215 x 6765 twips
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    RunsList = addFrame(row, "Filter Runs", "Select or Deselect All Runs", AllRuns);
    ChanList = addFrame(row, "Filter Channels", "Select or Deselect All Channels", AllChans);
    DMList = addFrame(row, "Filter DataModes", "Select or Deselect All DataModes", AllDMs);
    layout->addLayout(row, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* help = buttons->addButton("&Help", QDialogButtonBox::HelpRole);
    help->setToolTip("Get Help on this analysis option.");
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setToolTip("Exit dialog and save changes");
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setToolTip("Exit without saving");
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { ApplyFilter(); });
    // Cancel leaves the items as they are; OpenFilterDialog refills a hidden dialog, so abandoned
    // ticks do not come back.
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    // The help key takes the window's command route, so a handler registered under "FilterHelp"
    // comes before the built-in topic.
    connect(help, &QPushButton::clicked, this, [this] { chanList_.DispatchCommand("FilterHelp"); });
}

void frmChanFilter::FormFilters() {
    for (QListWidget* list : {RunsList, ChanList, DMList})
        list->clear();
    for (QCheckBox* all : {AllRuns, AllChans, AllDMs})
        all->setChecked(true);
    auto addUnique = [](QListWidget* list, const std::string& text) {
        QString t = QString::fromStdString(text);
        // Many channels share a run or a data mode, so a text already listed is not added again.
        // The match is exact and case-sensitive, as the filter's own comparison is.
        if (!list->findItems(t, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
            return;
        // Giving the list to the constructor appends the item and hands it over to the list.
        auto* item = new QListWidgetItem(t, list);
        item->setCheckState(Qt::Checked);
    };
    for (auto& c : app_.ChannelsList->members()) {
        FilterTexts t = filterTexts(*c);
        addUnique(ChanList, t.channel);
        addUnique(RunsList, t.run);
        addUnique(DMList, t.dataMode);
    }
}

bool frmChanFilter::setTicked(int list, const std::string& text, bool on) {
    // A number other than 0 or 1 means the data modes.
    QListWidget* w = list == 0 ? RunsList : list == 1 ? ChanList : DMList;
    auto items =
        w->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    for (auto* item : items)
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    // False tells the caller that no item has this text.
    return !items.isEmpty();
}

void frmChanFilter::ApplyFilter() {
    // The selection is emptied first, because the rebuild picks again the rows of the channels
    // still in SelectedChannels.
    app_.SelectedChannels->Clear();
    // The namespace is needed here: the plain name would find this method, which takes no
    // arguments.
    channels::ApplyFilter(*app_.ChannelsList, ticked(RunsList), ticked(ChanList), ticked(DMList));
    chanList_.SelectFromFilterList();
    hide();
}

} // namespace channels
