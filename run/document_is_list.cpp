#include "run/document_is_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include "errors/run_error.h"

namespace run {

void refuseDocumentThatIsList(const source::SourceReader& list, const std::string& documentName) {
    dev_t listDevice{};
    ino_t listInode{};
    if (!list.identity(listDevice, listInode)) return;
    struct stat document{};
    const int found = documentName.empty() ? fstat(STDOUT_FILENO, &document) : stat(documentName.c_str(), &document);
    if (found != 0 || S_ISCHR(document.st_mode)) return;
    if (document.st_dev == listDevice && document.st_ino == listInode)
        errors::fail(errors::kAccessDenied, errors::FailSite::ResultIsSource);
}

}  // namespace run
