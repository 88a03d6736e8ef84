// The one rule every writer of the program follows for the file it writes
// (analyses, WriteFile, Save As, transfers, plot exports, object saves, a
// script's file statements): a write may not replace a file that its own
// channels are read from, as it would destroy them while they are read, nor
// one a run is still writing, which that run puts in place when it ends; it
// is refused before anything is asked or written. A file whose channels the
// lists and plots merely show is replaced like any other, and they read it
// anew.
#pragma once

#include <string>
#include <vector>

#include "keloapi.h"

namespace objects {

class ChannelsCollection;

// The data files the channels are read from, each once.
std::vector<std::string> FilesOfChannels(const ChannelsCollection& channels);
// The data files of an object's "Channels" list; none when it has no such list.
std::vector<std::string> FilesOfChannels(KeloHandle object);

// True when `target` names one of `files`, by that name or another name of
// the same file.
bool NamesOneOf(const std::string& target, const std::vector<std::string>& files);

// Why `target` may not be written while a run (a script, its form's timer,
// an analysis) is still writing it, however it is spelt, in words that follow
// "Cannot write <target>: "; "" when no run writes it.
std::string InUseReason(const std::string& target);

// Why `target` may not be written, in words that follow "Cannot write
// <target>: ", when a run is still writing it or it names one of `inputs`
// (by that name or another name of the same file); "" when it may.
// `channels` names them ("its channels").
std::string OwnInputReason(const std::string& target, const std::vector<std::string>& inputs,
                           const std::string& channels);
// The same refusal told in a box; true when refused.
bool RefuseOwnInput(const std::string& target, const std::vector<std::string>& inputs,
                    const std::string& channels);

// A write has put `target` in place: every list and plot that showed its
// channels reads them anew.
void FileReplaced(const std::string& target);

} // namespace objects
