// The file statements over the interpreter's file table: Open, Print #,
// Write #, Input #, Line Input #, Get, Put, Seek and Close.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "basic/errors.h"
#include "files.h"
#include "interpreter.h"
#include "record_io.h"
#include "tzwin32/entries.h"
#include "vbrt/conversions.h"
#include "vbrt/dates.h"

namespace basic {

namespace {

int32_t fileNumberOf(const vb::Variant& v) {
    return vb::CLng(v);
}

// An item of Write #, as Input # reads it back.
std::string writeItem(const vb::Variant& v) {
    switch (v.type()) {
    case vb::VarType::Empty:
        return {};
    case vb::VarType::Null:
        return "#NULL#";
    case vb::VarType::Boolean:
        return vb::CBool(v) ? "#TRUE#" : "#FALSE#";
    case vb::VarType::Date:
        return "#" + vb::formatGeneralDate(v.get<vb::Date>()) + "#";
    case vb::VarType::Error:
        return "#ERROR " + std::to_string(v.get<vb::ErrorCode>().code) + "#";
    case vb::VarType::String:
        return "\"" + v.get<std::string>() + "\"";
    case vb::VarType::Double:
        // A value past the Double range (from an object) is no number to read back.
        if (!std::isfinite(v.get<double>()))
            vb::raise(vb::errOverflow);
        return vb::CStr(v);
    default:
        return vb::CStr(v);
    }
}

// A date as Write # writes it: #yyyy-mm-dd hh:nn:ss#, or either half.
std::optional<vb::Date> writtenDate(const std::string& field) {
    if (field.size() < 3 || field.front() != '#' || field.back() != '#')
        return std::nullopt;
    return vb::parseDate(std::string_view(field).substr(1, field.size() - 2));
}

// The values Write # marks: #TRUE#, #FALSE#, #NULL#, #ERROR n# and a date.
std::optional<vb::Variant> markedValue(const std::string& field) {
    if (field == "#TRUE#" || field == "#FALSE#")
        return vb::Variant(field == "#TRUE#");
    if (field == "#NULL#")
        return vb::Variant(vb::Null{});
    constexpr std::string_view errorMark = "#ERROR ";
    if (field.size() > errorMark.size() + 1 && field.starts_with(errorMark) &&
        field.back() == '#') {
        const std::string code =
            field.substr(errorMark.size(), field.size() - errorMark.size() - 1);
        if (code.find_first_not_of("0123456789") == std::string::npos && code.size() <= 9)
            return vb::Variant(vb::ErrorCode{std::stoi(code)});
    }
    if (auto date = writtenDate(field))
        return vb::Variant(*date);
    return std::nullopt;
}

// A field of Input # as its target takes it: quoted text stays text, the
// markers of Write # become the values they stand for (and then the
// target's type, as an assignment converts), an empty field is Empty (0,
// False or "" in a typed variable), and an unquoted number a Double in a
// Variant; a typed variable converts the number's text itself.
vb::Variant inputValue(std::string field, bool quoted, bool variant) {
    if (quoted)
        return vb::Variant(std::move(field));
    if (field.empty())
        return {};
    if (auto marked = markedValue(field))
        return std::move(*marked);
    if (variant)
        if (auto number = vb::parseNumber(field))
            return vb::Variant(*number);
    return vb::Variant(std::move(field));
}

} // namespace

void Interpreter::execFileStatement(Stmt& s) {
    switch (s.kind) {
    case StmtKind::Open: {
        vb::Variant path = scalar(eval(*s.value));
        if (path.isNull())
            raiseError(errInvalidUseOfNull);
        std::string name = vb::CStr(path);
        int32_t number = fileNumberOf(scalar(eval(*s.to)));
        int32_t length = s.step ? vb::CLng(scalar(eval(*s.step))) : 0;
        if (s.step && length <= 0)
            raiseError(errBadRecordLength);
        files_->Open(name, s.fileMode, number, length, s.readOnly);
        return;
    }
    case StmtKind::PrintFile: {
        int32_t number = fileNumberOf(scalar(eval(*s.to)));
        // Looked up again after the items: a function among them may close the file.
        std::size_t column = files_->column(number);
        bool newline = true;
        std::string text = printText(s, column, newline, "\r\n");
        // Text files for other programs: Windows line ends.
        if (newline)
            text += "\r\n";
        files_->Write(number, text);
        return;
    }
    case StmtKind::WriteFile: {
        int32_t number = fileNumberOf(scalar(eval(*s.to)));
        std::string line;
        for (std::size_t i = 0; i < s.printItems.size(); ++i) {
            if (i > 0)
                line += ',';
            line += writeItem(scalar(eval(*s.printItems[i].first)));
        }
        files_->Write(number, line + "\r\n");
        return;
    }
    case StmtKind::InputFile: {
        int32_t number = fileNumberOf(scalar(eval(*s.to)));
        for (auto& [target, sep] : s.printItems) {
            bool quoted = false;
            std::string field = files_->ReadField(number, quoted);
            const VariableInfo* info = variableInfo(*target);
            bool variant = !info || info->type == vb::VarType::Variant;
            assign(*target, inputValue(std::move(field), quoted, variant), false);
        }
        return;
    }
    case StmtKind::LineInput: {
        std::string line = files_->ReadLine(fileNumberOf(scalar(eval(*s.to))));
        assign(*s.target, vb::Variant(std::move(line)), false);
        return;
    }
    case StmtKind::Get:
    case StmtKind::Put: {
        int32_t number = fileNumberOf(scalar(eval(*s.to)));
        FileMode mode = files_->mode(number);
        if (mode != FileMode::Binary && mode != FileMode::Random)
            raiseError(errBadFileMode);
        bool random = mode == FileMode::Random;
        int32_t length = files_->recordLength(number);
        if (s.value) {
            int32_t at = vb::CLng(scalar(eval(*s.value)));
            if (at < 1)
                raiseError(errBadRecordNumber);
            files_->SeekTo(number, random ? int64_t(at - 1) * length : int64_t(at - 1));
        }
        // A variable declared as Variant (or an element of a Variant array)
        // stores its type with each value.
        Expr* base = s.target->kind == ExprKind::Call ? s.target->object.get() : s.target.get();
        const VariableInfo* info = variableInfo(*base);
        RecordLayout layout{random, info && info->type == vb::VarType::Variant &&
                                        info->typeName.empty() &&
                                        (!info->isArray || base != s.target.get())};
        layout.fixedLength = info ? info->fixedLength : 0;
        if (s.kind == StmtKind::Put) {
            std::string bytes;
            encodeValue(eval(*s.target), layout, bytes);
            if (random) {
                if (bytes.size() > std::size_t(length))
                    raiseError(errBadRecordLength);
                bytes.resize(std::size_t(length), '\0'); // whole records keep the file's layout
            }
            files_->WriteBytes(number, bytes);
            return;
        }
        vb::Variant current = eval(*s.target);
        vb::Variant value;
        if (random) {
            std::string record = files_->ReadBytes(number, std::size_t(length));
            std::size_t used = 0;
            value = decodeValue(current, layout, [&](std::size_t n) {
                std::string part = record.substr(std::min(used, record.size()), n);
                used += n;
                if (used > std::size_t(length))
                    raiseError(errBadRecordLength);
                return part;
            });
        } else {
            value = decodeValue(current, layout,
                                [&](std::size_t n) { return files_->ReadBytes(number, n); });
        }
        if (vb::Variant* v = variable(*s.target); v && value.isArray())
            *v = std::move(value); // the array keeps its shape and element type
        else
            assign(*s.target, std::move(value), false);
        return;
    }
    case StmtKind::Rename: {
        // Name old As new: 53 without the old file, 75 while the old file is
        // open or may not be moved away, 70 while either name is being
        // written, 58 when the new name exists, 76 without the new folder.
        // A read-only file may be renamed: nothing is written or replaced.
        vb::Variant from = scalar(eval(*s.value)), to = scalar(eval(*s.to));
        if (from.isNull() || to.isNull())
            raiseError(errInvalidUseOfNull);
        namespace fs = std::filesystem;
        fs::path oldPath = localPath(vb::CStr(from)), newPath = localPath(vb::CStr(to));
        std::error_code ec;
        if (oldPath.empty() || newPath.empty())
            raiseError(errBadFileName);
        // Both names are held where they are judged, and the rename acts
        // there; a link on the way that is not followed is said first.
        const tzwin32::HeldFolder source(oldPath, false), destination(newPath, false);
        refuseLinkOnTheWay(source, oldPath.string());
        refuseLinkOnTheWay(destination, newPath.string());
        // What is there is looked at in the folders held, not through the
        // names again.
        struct stat entry {};
        if (source.folder() < 0 ||
            ::fstatat(source.folder(), source.name().c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            raiseNotFound(std::error_code(source.folder() < 0 ? source.error() : errno,
                                          std::generic_category()),
                          oldPath.string());
        if (files_->IsOpen(oldPath.string()))
            raiseError(errPathFileAccess);
        // Neither a file being written may be moved away, nor another moved
        // onto a name being written (its write would destroy it at the end).
        refuseGuardedWrite(oldPath.string());
        refuseMovingAway(source, oldPath.string());
        refuseGuardedWrite(newPath.string());
        refuseByFileRules(newPath.string());
        if (destination.folder() >= 0 && ::fstatat(destination.folder(), destination.name().c_str(),
                                                   &entry, AT_SYMLINK_NOFOLLOW) == 0)
            raiseError(errFileAlreadyExists);
        if (destination.folder() < 0)
            raiseError(errPathNotFound);
        const int oldFolder = source.folder(), newFolder = destination.folder();
        // The new name taken meanwhile is not replaced either.
        if (const int error = tzwin32::renameAt(oldFolder, source.name(), newFolder,
                                                destination.name(), false)) {
            if (error == EEXIST)
                raiseError(errFileAlreadyExists);
            // A refusal is the new folder's when the old one may be written.
            const bool newFolderRefused = (error == EACCES || error == EPERM) &&
                                          ::faccessat(oldFolder, ".", W_OK, AT_EACCESS) == 0;
            raiseWriteFailure(error, (newFolderRefused ? newPath : oldPath).string());
        }
        return;
    }
    case StmtKind::Width: {
        int32_t number = fileNumberOf(scalar(eval(*s.to)));
        files_->SetWidth(number, vb::CLng(scalar(eval(*s.value))));
        return;
    }
    case StmtKind::Seek: {
        int32_t number = fileNumberOf(scalar(eval(*s.to)));
        int32_t at = vb::CLng(scalar(eval(*s.value)));
        if (at < 1)
            raiseError(errBadRecordNumber);
        int64_t unit = files_->mode(number) == FileMode::Random ? files_->recordLength(number) : 1;
        files_->SeekTo(number, int64_t(at - 1) * unit);
        return;
    }
    case StmtKind::Lock:
    case StmtKind::Unlock: {
        int32_t number = fileNumberOf(scalar(eval(*s.to)));
        int64_t first = 0, last = 0;
        if (s.value)
            first = vb::CLng(scalar(eval(*s.value)));
        if (s.step)
            last = vb::CLng(scalar(eval(*s.step)));
        if (s.hasElse)
            last = first;
        else if (s.step && !s.value)
            first = 1;
        if ((s.value || s.step) && (first < 1 || last < 1))
            raiseError(errBadRecordNumber);
        files_->Lock(number, first, last, s.kind == StmtKind::Lock);
        return;
    }
    case StmtKind::Close:
        if (s.printItems.empty()) {
            files_->CloseAll();
            return;
        }
        for (auto& [e, sep] : s.printItems)
            files_->Close(fileNumberOf(scalar(eval(*e))));
        return;
    default:
        return;
    }
}

} // namespace basic
