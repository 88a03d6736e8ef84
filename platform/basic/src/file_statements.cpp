// Open, Print #, Line Input # and Close over the interpreter's file table.
#include "basic/errors.h"
#include "interpreter.h"
#include "vbrt/conversions.h"

namespace basic {

namespace {

int32_t fileNumberOf(const vb::Variant& v) {
    return vb::CLng(v);
}

} // namespace

void Interpreter::execFileStatement(Stmt& s) {
    switch (s.kind) {
    case StmtKind::Open: {
        vb::Variant path = scalar(eval(*s.value));
        if (path.isNull())
            raiseError(errInvalidUseOfNull);
        std::string name = vb::CStr(path);
        files_.Open(name, s.fileMode, fileNumberOf(scalar(eval(*s.to))));
        return;
    }
    case StmtKind::PrintFile: {
        int32_t number = fileNumberOf(scalar(eval(*s.to)));
        // Looked up again after the items: a function among them may close the file.
        std::size_t column = files_.column(number);
        bool newline = true;
        std::string text = printText(s, column, newline);
        // Text files for other programs: Windows line ends.
        if (newline)
            text += "\r\n";
        files_.Write(number, text);
        files_.column(number) = column;
        return;
    }
    case StmtKind::LineInput: {
        std::string line = files_.ReadLine(fileNumberOf(scalar(eval(*s.to))));
        assign(*s.target, vb::Variant(std::move(line)), false);
        return;
    }
    case StmtKind::Close:
        if (s.printItems.empty()) {
            files_.CloseAll();
            return;
        }
        for (auto& [e, sep] : s.printItems)
            files_.Close(fileNumberOf(scalar(eval(*e))));
        return;
    default:
        return;
    }
}

} // namespace basic
