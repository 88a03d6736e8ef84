#include "open_box.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

#include "displays/plain_text.h"

namespace shell::ui {

namespace {

QString shown(const std::string& utf8) {
    return QString::fromUtf8(utf8);
}

constexpr int rowRole = Qt::UserRole;

} // namespace

OpenBox::OpenBox(const FileDialogRequest& request, QWidget* parent, FileBoxMode mode)
    : QDialog(parent), model_(request, mode) {
    const bool save = mode == FileBoxMode::Save, folders = mode == FileBoxMode::Folder;
    const QString untitled = save      ? QStringLiteral("Save As")
                             : folders ? QStringLiteral("Browse for Folder")
                                       : QStringLiteral("Open");
    setWindowTitle(request.DialogTitle.empty() ? untitled : shown(request.DialogTitle));
    auto* grid = new QGridLayout(this);

    auto* lookInLabel =
        new QLabel(save ? QStringLiteral("Save &in:") : QStringLiteral("Look &in:"), this);
    lookIn = new QLineEdit(this);
    lookIn->setObjectName("lookIn");
    lookIn->setReadOnly(true);
    lookInLabel->setBuddy(lookIn);
    upButton = new QToolButton(this);
    upButton->setObjectName("upButton");
    upButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    upButton->setToolTip(QStringLiteral("Up One Level (Backspace)"));
    upButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    auto* top = new QHBoxLayout;
    top->addWidget(lookInLabel);
    top->addWidget(lookIn, 1);
    top->addWidget(upButton);
    grid->addLayout(top, 0, 0, 1, 3);

    places = new QListWidget(this);
    places->setObjectName("places");
    places->setMaximumWidth(130);
    for (const OpenBoxPlace& place : OpenBoxModel::Places()) {
        auto* item =
            new QListWidgetItem(style()->standardIcon(place.path == "/" ? QStyle::SP_DriveHDIcon
                                                                        : QStyle::SP_DirHomeIcon),
                                shown(place.caption), places);
        // The folder's bytes: a home named in Latin-1 is reached as it is.
        item->setData(rowRole, QByteArray::fromStdString(place.path));
        item->setToolTip(displays::PlainToolTip(shown(ShownName(place.path))));
    }
    grid->addWidget(places, 1, 0);

    files = new QTreeWidget(this);
    files->setObjectName("files");
    files->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date Modified")});
    files->setRootIsDecorated(false);
    files->setUniformRowHeights(true);
    files->setSelectionMode(model_.multiSelect() ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
    files->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    files->header()->setStretchLastSection(false);
    files->setColumnHidden(1, folders);
    files->installEventFilter(this);
    grid->addWidget(files, 1, 1, 1, 2);

    auto* nameLabel =
        new QLabel(folders ? QStringLiteral("Folder &name:") : QStringLiteral("File &name:"), this);
    fileName = new QLineEdit(folders ? QString() : shown(ShownName(request.FileName)), this);
    fileName->setObjectName("fileNameEdit");
    nameLabel->setBuddy(fileName);
    openButton = new QPushButton(save      ? QStringLiteral("&Save")
                                 : folders ? QStringLiteral("&Choose")
                                           : QStringLiteral("&Open"),
                                 this);
    openButton->setObjectName("openButton");
    openButton->setDefault(true);
    grid->addWidget(nameLabel, 2, 0);
    grid->addWidget(fileName, 2, 1);
    grid->addWidget(openButton, 2, 2);

    auto* typeLabel = new QLabel(QStringLiteral("Files of &type:"), this);
    fileTypes = new QComboBox(this);
    fileTypes->setObjectName("fileTypeCombo");
    typeLabel->setBuddy(fileTypes);
    for (const std::string& caption : model_.FilterCaptions())
        fileTypes->addItem(shown(caption));
    fileTypes->setEnabled(fileTypes->count() > 0);
    // A folder box lists folders only: it has no types.
    typeLabel->setVisible(!folders);
    fileTypes->setVisible(!folders);
    if (model_.filterIndex() > 0)
        fileTypes->setCurrentIndex(model_.filterIndex() - 1);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName("cancelButton");
    cancelButton->setAutoDefault(false);
    grid->addWidget(typeLabel, 3, 0);
    grid->addWidget(fileTypes, 3, 1);
    grid->addWidget(cancelButton, 3, 2);
    if (!request.Note.empty())
        grid->addWidget(displays::PlainLabel(shown(request.Note), this), 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    connect(upButton, &QToolButton::clicked, this, [this] { showFolderError(model_.Up()); });
    connect(places, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        showFolderError(model_.OpenFolder(item->data(rowRole).toByteArray().toStdString()));
    });
    connect(files, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        act(model_.Activate({std::size_t(item->data(0, rowRole).toULongLong())}));
    });
    connect(files, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Kept in the order picked: several files are answered in it.
        std::vector<std::size_t> now;
        for (QTreeWidgetItem* item : files->selectedItems())
            now.push_back(std::size_t(item->data(0, rowRole).toULongLong()));
        std::erase_if(pickOrder_, [&](std::size_t row) {
            return std::find(now.begin(), now.end(), row) == now.end();
        });
        std::sort(now.begin(), now.end());
        for (std::size_t row : now)
            if (std::find(pickOrder_.begin(), pickOrder_.end(), row) == pickOrder_.end())
                pickOrder_.push_back(row);
        const QString text = shown(model_.NameBoxText(pickOrder_));
        if (!text.isEmpty()) {
            fileName->setText(text);
            nameFromPick_ = text;
        }
    });
    connect(fileTypes, &QComboBox::currentIndexChanged, this, [this](int index) {
        model_.ChooseFilter(index + 1);
        refill();
    });
    connect(openButton, &QPushButton::clicked, this, [this] { openPressed(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    refill();
    fileName->setFocus();
    resize(760, 440);
}

void OpenBox::refill() {
    lookIn->setText(shown(ShownName(model_.folder())));
    // The side list marks its place only while the box is in it.
    places->clearSelection();
    for (int i = 0; i < places->count(); ++i)
        if (places->item(i)->data(rowRole).toByteArray().toStdString() == model_.folder())
            places->item(i)->setSelected(true);
    const QSignalBlocker quiet(files);
    files->clear();
    pickOrder_.clear();
    const QLocale locale;
    const std::vector<OpenBoxEntry>& entries = model_.entries();
    QList<QTreeWidgetItem*> items;
    for (std::size_t row = 0; row < entries.size(); ++row) {
        const OpenBoxEntry& e = entries[row];
        auto* item = new QTreeWidgetItem;
        item->setText(0, shown(e.shown));
        item->setIcon(0,
                      style()->standardIcon(e.folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        item->setData(0, rowRole, qulonglong(row));
        if (!e.folder) {
            item->setText(1, locale.formattedDataSize(qint64(e.size)));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
        item->setText(
            2, locale.toString(QDateTime::fromSecsSinceEpoch(e.modified), QLocale::ShortFormat));
        items.push_back(item);
    }
    files->addTopLevelItems(items);
    if (!items.isEmpty())
        files->setCurrentItem(items.front(), 0, QItemSelectionModel::NoUpdate);
    files->resizeColumnToContents(1);
    files->resizeColumnToContents(2);
}

std::vector<std::size_t> OpenBox::picked() const {
    if (!pickOrder_.empty())
        return pickOrder_;
    if (QTreeWidgetItem* current = files->currentItem(); current && current->isSelected())
        return {std::size_t(current->data(0, rowRole).toULongLong())};
    return {};
}

void OpenBox::openPressed() {
    const QString text = fileName->text();
    if (!nameFromPick_.isEmpty() && text == nameFromPick_ && !pickOrder_.empty())
        act(model_.Pick(pickOrder_));
    else if (!text.trimmed().isEmpty() || model_.mode() == FileBoxMode::Folder)
        act(model_.Type(text.toStdString()));
    else
        act(model_.Activate(picked()));
}

void OpenBox::act(const OpenBoxOutcome& outcome) {
    switch (outcome.kind) {
    case OpenBoxOutcome::Kind::Replace:
        if (displays::PlainMessageBox(this, QMessageBox::Question, windowTitle(),
                                      shown(outcome.message), QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::No) != QMessageBox::Yes) {
            fileName->setFocus();
            fileName->selectAll();
            return;
        }
        [[fallthrough]];
    case OpenBoxOutcome::Kind::Chosen:
        chosen_ = outcome;
        chosen_.kind = OpenBoxOutcome::Kind::Chosen;
        accept();
        return;
    case OpenBoxOutcome::Kind::Navigated:
        // A name picked or typed to get here is done with.
        fileName->clear();
        nameFromPick_.clear();
        refill();
        return;
    case OpenBoxOutcome::Kind::Filtered:
        refill();
        return;
    case OpenBoxOutcome::Kind::Refused:
        displays::PlainMessageBox(this, QMessageBox::Warning, windowTitle(),
                                  shown(outcome.message));
        fileName->setFocus();
        fileName->selectAll();
        return;
    case OpenBoxOutcome::Kind::Nothing:
        return;
    }
}

void OpenBox::showFolderError(const std::string& error) {
    if (error.empty()) {
        if (fileName->text() == nameFromPick_) {
            fileName->clear();
            nameFromPick_.clear();
        }
        refill();
        return;
    }
    act({OpenBoxOutcome::Kind::Refused, {}, error});
}

bool OpenBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == files && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter in the list opens what is picked there, whatever the name
        // box holds; Backspace goes up, as in the usual file boxes.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            act(model_.Activate(picked()));
            return true;
        }
        if (key == Qt::Key_Backspace) {
            showFolderError(model_.Up());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace shell::ui
