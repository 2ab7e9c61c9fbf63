/*
 * Sends a document either straight to where its name leads or, for an existing file or a new name,
 * to a new file that is put in place at the end. create() makes that choice and records it in
 * staging_. finish() must follow with the same output: it closes it, then does the rename only if
 * staging_ is set.
 */
#include "run/staged_document.h"

#include "errors/run_error.h"
#include "os/files.h"
#include "os/system_errors.h"

namespace run {
namespace {

using errors::fail;
using errors::FailSite;
using errors::failSystem;

[[noreturn]] void failToCreate(int systemError, const std::string& name) {
    failSystem(systemError, name.c_str(), FailSite::ResultCreate);
}

std::optional<os::FileId> identityOfList(const source::OpenList& list) {
    os::FileIdentity identity;
    if (!list.identity(identity)) return std::nullopt;
    return os::FileId{identity.volume, identity.file};
}

}  // namespace

void StagedDocument::create(documents::TextOutput& output, const std::string& name, os::Waiting* waiting,
                            const source::OpenList* list) {
    if (name.empty()) {
        output.create(name, waiting);
        return;
    }
    target_ = name;
    const os::DocumentPlace place = os::placeOfDocument(name);
    using Kind = os::DocumentPlace::Kind;
    switch (place.kind) {
    case Kind::Failed:
        failToCreate(place.error, name);
    case Kind::Folder:
        failToCreate(os::kErrorIsDirectory, name);
    case Kind::Descriptor:
        // Written where the descriptor is, as standard output is.
        if (!place.id) failToCreate(os::kErrorNotFound, name);
        output.createOnDescriptor(place.descriptor, waiting);
        return;
    case Kind::Direct:
        // A device, a FIFO or a socket: written to, not replaced.
        output.create(place.path, waiting);
        return;
    case Kind::File:
        // Renaming would replace a document that could not be written to.
        if (const int denied = os::checkWritable(place.path)) failToCreate(denied, name);
        break;
    case Kind::New:
        break;
    }
    if (const int error = staged_.create(place.folder, place.leaf, way_)) failToCreate(error, name);
    // Only a replaced file has attributes to take over; a failure here comes before the output
    // opens.
    if (place.kind == Kind::File) {
        if (const int error = staged_.takeOverAttributes()) failToCreate(error, name);
    }
    // Copied now because convertOneList closes the list before it calls finish().
    if (list) list_ = identityOfList(*list);
    staging_ = true;
    output.createOnDescriptor(staged_.descriptor());
}

void StagedDocument::finish(documents::TextOutput& output) {
    // Closed first, so that an error in the last writes throws before the rename and leaves the
    // old document in place.
    output.close();
    if (!staging_) return;
    // Cleared before the rename, so a second call cannot attempt it again.
    staging_ = false;
    bool refused = false;
    if (const int error = staged_.putInPlace(list_, refused)) {
        if (refused) fail(errors::kAccessDenied, FailSite::ResultIsSource);
        failSystem(error, target_.c_str(), staged_.replaceFailed() ? FailSite::ResultReplace : FailSite::ResultClose);
    }
}

}  // namespace run
