#pragma once
// A document that is complete or absent. It is written to a new file in the
// document's own folder and renamed to its name only after its tail has
// gone out and the file has closed without error; on any failure the new
// file is removed, and a document that was there before stays as it was.
//
// A document that cannot be taken back is written straight: standard output,
// and a name that is a device or a pipe (/dev/null, a FIFO), which renaming
// would replace rather than write to.

#include <string>

#include "documents/text_output.h"
#include "os/waiting.h"

namespace run {

class StagedDocument {
public:
    StagedDocument() = default;
    // Removes the new file unless it has been renamed into place.
    ~StagedDocument();
    StagedDocument(const StagedDocument&) = delete;
    StagedDocument& operator=(const StagedDocument&) = delete;

    // Opens `output` for the document `name`; an empty name is standard
    // output. Failures stop with the mapped system error number at the
    // result-create site.
    // A document that is standard output, a device or a pipe is written to
    // directly, waiting through `waiting` when it is a pipe.
    void create(documents::TextOutput& output, const std::string& name, os::Waiting* waiting = nullptr);

    // Closes `output` and puts the document in place. A failed rename is a
    // failure to close the document.
    void finish(documents::TextOutput& output);

    // The new file's name while it exists; empty otherwise.
    const std::string& temporaryName() const { return temporary_; }

private:
    void removeTemporary();

    std::string target_;     // the name the document gets when complete
    std::string temporary_;  // the new file, until renamed or removed
};

}  // namespace run
