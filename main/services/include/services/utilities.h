// Small services many windows and modules share: file tests, free output
// names, the key=value lookup, field splitting, the font description text,
// the number-box key filter, the event-pumping wait, and the deferred close
// request of child windows.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QRegularExpression;

namespace shell {

// A name pattern with * and ? wildcards, matched without regard to case. A
// name's bytes are taken as UTF-8, so "?" stands for one character ("\xc3\xbc"
// is one) and for one byte that is no character.
class NamePattern {
  public:
    explicit NamePattern(const std::string& pattern);
    bool matches(const std::string& name) const;

  private:
    std::shared_ptr<const QRegularExpression> expression_;
};

// False for an empty path and on any error; a name may hold * and ? wildcards.
// Hidden files (a leading dot) are not found.
bool FileExists(const std::string& path);
// As FileExists, also finding folders.
bool DirExists(const std::string& path);
// "File Exists" when the file exists; otherwise creates and deletes the file
// and answers "" or the reason it could not.
std::string CheckFileWritable(const std::string& path);

std::string FormatCounter5(int n);
// <outputFilesDir>/<stem>_NNNNN.quf, the first that does not exist; "" when
// every counter is taken.
std::string NextFreeOutputName(const std::string& outputFilesDir, const std::string& stem);
// <outputFilesDir>/<stem>_NNNNN, the first that no file starts with.
std::string NextFreeOutputStem(const std::string& outputFilesDir, const std::string& stem);

// The value of `key` in "Key1=Value1, Key2=Value2" text; the key is found
// without regard to case, also inside a longer key.
std::string ParseKeyValue(const std::string& text, const std::string& key);

// Splits at a one-character separator, dropping everything from a CR on; a
// trailing empty field is not counted. At most 1000 fields.
std::vector<std::string> SplitFields(std::string text, char separator);

// Number boxes: digits, backspace, tab and one point pass; other keys give 0.
int FilterNumericKey(int keyAscii, const std::string& text);

struct FontDescription {
    std::string Name;
    int32_t Size = 0;
    bool Bold = false, Italic = false, Underline = false, Strikethru = false;
    int32_t Color = 0;
};
FontDescription ParseFontDescription(const std::string& text);
std::string FormatFontDescription(const FontDescription& font);

// Waits while window events go on. Zero or less returns at once; `stop`
// (when given) ends the wait early once it answers true.
void WaitWithEvents(int32_t milliseconds, const std::function<bool()>& stop = {});

// Child windows that the user closes queue their object's key; the main
// window's timer takes them out one by one, so a second close within one
// tick is not lost.
class PendingCloses {
  public:
    // unloadMode 0 (closed by the user) queues the key and answers 1, which
    // cancels the unload; any other mode answers 0.
    int QueueWindowClose(const std::string& key, int unloadMode);
    bool empty() const { return keys_.empty(); }
    std::string take();
    void clear() { keys_.clear(); }

  private:
    std::deque<std::string> keys_;
};

} // namespace shell
