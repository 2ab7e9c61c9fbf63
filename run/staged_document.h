#pragma once
// A document that is complete or absent. It is written to a new file in the
// document's own folder, which is held open from the start, and renamed to
// its name only after its tail has gone out and the file has closed without
// error; on any failure the new file is removed, and a document that was
// there before stays as it was. A document that is replaced keeps its mode,
// owner, group and extended attributes (its access control list).
//
// A document that cannot be taken back is written straight: standard output,
// a name that stands for an open descriptor (/dev/stdout, /dev/fd/N), and a
// name that is a device, a FIFO or a socket (/dev/null), which renaming would
// replace rather than write to.

#include <optional>
#include <string>

#include "documents/text_output.h"
#include "os/file_names.h"
#include "os/staged_file.h"
#include "os/waiting.h"
#include "source/source_reader.h"

namespace run {

class StagedDocument {
public:
    // `way`: how the new file is made (the unnamed way where the file system
    // allows, unless a test asks for the named one).
    explicit StagedDocument(os::StagedFile::Way way = os::StagedFile::Way::Unnamed) : way_(way) {}
    StagedDocument(const StagedDocument&) = delete;
    StagedDocument& operator=(const StagedDocument&) = delete;

    // Opens `output` for the document `name`; an empty name is standard
    // output. Failures stop with the mapped system error number at the
    // result-create site. A document written straight waits through
    // `waiting` when it is a pipe. `list`, when given, is the open list,
    // which the rename at the end will not replace whatever its name then.
    void create(documents::TextOutput& output, const std::string& name, os::Waiting* waiting = nullptr,
                const source::OpenList* list = nullptr);

    // Closes `output` and puts the document in place. A failed rename is a
    // failure to close the document; a name that has come to be the list's
    // since create() is refused as the list itself.
    void finish(documents::TextOutput& output);

    // The new file's name in its folder while it has one; empty otherwise
    // (also while it is written unnamed).
    const std::string& temporaryName() const { return staged_.name(); }
    // Whether the document is being written as a new file at all.
    bool staged() const { return staging_; }

private:
    os::StagedFile::Way way_;
    os::StagedFile staged_;
    bool staging_ = false;
    std::string target_;  // the name as given, for the messages
    std::optional<os::FileId> list_;
};

}  // namespace run
