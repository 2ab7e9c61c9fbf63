/*
 * Compares the open list's file identity with that of the named document or standard output, and
 * fails when they match.
 */
#include "run/document_is_list.h"

#include "errors/run_error.h"
#include "os/files.h"
#include "os/standard_streams.h"

namespace run {

void refuseDocumentThatIsList(const source::OpenList& list, const std::string& documentName) {
    os::FileIdentity listIdentity;
    if (!list.identity(listIdentity)) return;
    os::FileFacts document;
    const int error =
        documentName.empty() ? os::factsOf(os::kStandardOutput, document) : os::factsOfName(documentName, true, document);
    // A document that cannot be looked up, such as one not made yet, is let through.
    if (error != 0 || !document.identified || document.kind == os::FileKind::CharacterDevice) return;
    if (document.identity == listIdentity)
        errors::fail(errors::kAccessDenied, errors::FailSite::ResultIsSource);
}

}  // namespace run
