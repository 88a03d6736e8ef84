#include "open_box.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

#include "displays/plain_text.h"
#include "services/busy_events.h"

namespace shell::ui {

namespace {

QString shown(const std::string& utf8) {
    return QString::fromUtf8(utf8);
}

constexpr int rowRole = Qt::UserRole;

} // namespace

// The model's entries as rows of the list, made as they are drawn: a folder
// of 20,000 files is shown without an item, an icon or a text per file.
class FileRows : public QAbstractTableModel {
  public:
    FileRows(const OpenBoxModel& model, QStyle* style, QObject* parent)
        : QAbstractTableModel(parent), model_(model),
          folderIcon_(style->standardIcon(QStyle::SP_DirIcon)),
          fileIcon_(style->standardIcon(QStyle::SP_FileIcon)) {}

    // After the model listed another folder or filter.
    void relisted() {
        beginResetModel();
        rows_ = model_.entries().size();
        endResetModel();
    }
    // While a folder is read: the entries that came since.
    void grew() {
        const std::size_t now = model_.entries().size();
        if (now < rows_) {
            relisted();
        } else if (now > rows_) {
            beginInsertRows({}, int(rows_), int(now) - 1);
            rows_ = now;
            endInsertRows();
        }
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows_);
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 3;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const captions[] = {"Name", "Size", "Date Modified"};
        return section >= 0 && section < 3 ? QString::fromLatin1(captions[section]) : QVariant();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const std::vector<OpenBoxEntry>& entries = model_.entries();
        if (!index.isValid() || std::size_t(index.row()) >= entries.size())
            return {};
        if (std::size_t(index.row()) >= rows_)
            return {};
        const OpenBoxEntry& e = entries[std::size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            if (index.column() == 0)
                return shown(e.shown);
            if (index.column() == 1)
                return e.folder ? QVariant() : locale_.formattedDataSize(qint64(e.size));
            return locale_.toString(QDateTime::fromSecsSinceEpoch(e.modified),
                                    QLocale::ShortFormat);
        case Qt::DecorationRole:
            return index.column() == 0 ? (e.folder ? folderIcon_ : fileIcon_) : QVariant();
        case Qt::TextAlignmentRole:
            return index.column() == 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case rowRole:
            return qulonglong(index.row());
        default:
            return {};
        }
    }

  private:
    const OpenBoxModel& model_;
    // The rows the view knows of: a read adds to the entries before the
    // view is told.
    std::size_t rows_ = 0;
    const QIcon folderIcon_, fileIcon_;
    const QLocale locale_;
};

OpenBox::OpenBox(const FileDialogRequest& request, QWidget* parent, FileBoxMode mode)
    : QDialog(parent), model_(request, mode, nullptr, [this] { showGrowth(); }) {
    const bool save = mode == FileBoxMode::Save, folders = mode == FileBoxMode::Folder;
    const QString untitled = save      ? QStringLiteral("Save As")
                             : folders ? QStringLiteral("Browse for Folder")
                                       : QStringLiteral("Open");
    setWindowTitle(request.DialogTitle.empty() ? untitled : shown(request.DialogTitle));
    // The window behind may redraw while the box is up (a plot, a monitor),
    // letting events run as a busy operation does: the user's keys and
    // clicks are still the box's.
    setProperty(answersWhileBusyProperty, true);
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

    files = new QTreeView(this);
    files->setObjectName("files");
    rows_ = new FileRows(model_, style(), this);
    files->setModel(rows_);
    files->setRootIsDecorated(false);
    files->setItemsExpandable(false);
    files->setAllColumnsShowFocus(true);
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
    connect(files, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        const OpenBoxOutcome outcome = model_.Activate({std::size_t(index.row())});
        act(outcome);
        // The name typed or proposed is what Enter takes next, not a row of
        // the folder just entered.
        if (outcome.kind == OpenBoxOutcome::Kind::Navigated)
            fileName->setFocus();
    });
    connect(files->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { currentMoved_ = !refilling_; });
    connect(files->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Kept in the order picked: several files are answered in it.
        std::vector<std::size_t> now;
        for (const QModelIndex& index : files->selectionModel()->selectedRows())
            now.push_back(std::size_t(index.row()));
        // Sorted look-ups: Ctrl+A picks every file of a large folder.
        std::sort(now.begin(), now.end());
        std::erase_if(pickOrder_, [&](std::size_t row) {
            return !std::binary_search(now.begin(), now.end(), row);
        });
        std::vector<std::size_t> had = pickOrder_;
        std::sort(had.begin(), had.end());
        for (std::size_t row : now)
            if (!std::binary_search(had.begin(), had.end(), row))
                pickOrder_.push_back(row);
        const QString text = shown(model_.NameBoxText(pickOrder_));
        if (!text.isEmpty()) {
            fileName->setText(text);
            nameFromPick_ = text;
        }
    });
    // While a typed pattern is in force the list shows it as the current
    // type, so choosing any of the request's types drops it.
    connect(fileTypes, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= int(model_.FilterCaptions().size()))
            return;
        model_.ChooseFilter(index + 1);
        refill();
    });
    connect(openButton, &QPushButton::clicked, this, [this] { openPressed(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Escape, Cancel or a choice end a read going on at once.
    connect(this, &QDialog::finished, this, [this] { model_.CancelListing(); });

    refill();
    fileName->setFocus();
    resize(760, 440);
}

void OpenBox::showGrowth() {
    lookIn->setText(shown(ShownName(model_.folder())));
    const bool first = rows_->rowCount() == 0;
    rows_->grew();
    // The columns take the first entries' width, not an empty list's.
    if (first && rows_->rowCount() > 0) {
        files->resizeColumnToContents(1);
        files->resizeColumnToContents(2);
    }
}

void OpenBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A first folder slow to read is read now that the box can be
    // cancelled, its entries shown as they come.
    if (!model_.firstFolderListed())
        QTimer::singleShot(0, this, [this] {
            model_.ListFirstFolder();
            refill();
        });
}

void OpenBox::refill() {
    lookIn->setText(shown(ShownName(model_.folder())));
    // The side list marks its place only while the box is in it.
    places->clearSelection();
    for (int i = 0; i < places->count(); ++i)
        if (places->item(i)->data(rowRole).toByteArray().toStdString() == model_.folder())
            places->item(i)->setSelected(true);
    {
        const QSignalBlocker quiet(files->selectionModel());
        rows_->relisted();
        pickOrder_.clear();
    }
    // The first row is where the arrows start; the user has not picked it.
    refilling_ = true;
    if (rows_->rowCount() > 0)
        files->selectionModel()->setCurrentIndex(rows_->index(0, 0), QItemSelectionModel::NoUpdate);
    refilling_ = false;
    currentMoved_ = false;
    files->scrollToTop();
    // Measured on the rows the header samples, not on every file.
    files->resizeColumnToContents(1);
    files->resizeColumnToContents(2);
    showTypes();
}

// The type list shows the filter in force: a typed pattern as an entry of
// its own below the request's types, gone once it no longer holds.
void OpenBox::showTypes() {
    const int types = int(model_.FilterCaptions().size());
    const QString pattern = shown(model_.typedPattern());
    const QSignalBlocker quiet(fileTypes);
    if (pattern.isEmpty()) {
        while (fileTypes->count() > types)
            fileTypes->removeItem(types);
        if (model_.filterIndex() > 0)
            fileTypes->setCurrentIndex(model_.filterIndex() - 1);
        // The pattern's text in the name box went with it.
        if (!patternTyped_.isEmpty() && fileName->text() == patternTyped_)
            fileName->clear();
        patternTyped_.clear();
        return;
    }
    if (fileTypes->count() == types)
        fileTypes->addItem(pattern);
    fileTypes->setItemText(types, pattern);
    fileTypes->setCurrentIndex(types);
}

std::vector<std::size_t> OpenBox::picked() const {
    if (!pickOrder_.empty())
        return pickOrder_;
    const QModelIndex current = files->currentIndex();
    if (current.isValid() && files->selectionModel()->isRowSelected(current.row()))
        return {std::size_t(current.row())};
    return {};
}

void OpenBox::openPressed() {
    const QString text = fileName->text();
    if (!nameFromPick_.isEmpty() && text == nameFromPick_ && !pickOrder_.empty()) {
        act(model_.Pick(pickOrder_));
    } else if (!text.trimmed().isEmpty() || model_.mode() == FileBoxMode::Folder) {
        const OpenBoxOutcome outcome = model_.Type(text.toStdString());
        if (outcome.kind == OpenBoxOutcome::Kind::Navigated) {
            // A folder typed to get there is done with.
            fileName->clear();
            nameFromPick_.clear();
        } else if (outcome.kind == OpenBoxOutcome::Kind::Filtered) {
            patternTyped_ = text;
        }
        act(outcome);
    } else {
        act(model_.Activate(picked()));
    }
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
        forgetPickedName();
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

// A name the list put into the name box belongs to the folder left; one the
// user typed, or the caller proposed, stays until the user changes it.
void OpenBox::forgetPickedName() {
    if (!nameFromPick_.isEmpty() && fileName->text() == nameFromPick_)
        fileName->clear();
    nameFromPick_.clear();
}

void OpenBox::showFolderError(const std::string& error) {
    if (error.empty()) {
        forgetPickedName();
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
            // With no row picked, a name typed or proposed is what Enter
            // takes: the row with the focus counts only where the user moved
            // it there (the arrows with Ctrl) or nothing is named, as the
            // first row of a folder just entered is no choice of the user's.
            std::vector<std::size_t> rows = picked();
            const bool named = !fileName->text().trimmed().isEmpty();
            if (rows.empty() && (currentMoved_ || !named) && files->currentIndex().isValid())
                rows.push_back(std::size_t(files->currentIndex().row()));
            if (rows.empty())
                openPressed();
            else
                act(model_.Activate(rows));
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
