#include "command_line/document_plan.h"

#include "os/file_names.h"
#include "os/files.h"

namespace command_line {
namespace {

using Kind = os::DocumentPlace::Kind;

// What a document writes to, compared between the lists: a descriptor, an
// existing file, or a new name in a folder.
struct DocumentKey {
    enum class Of { Nothing, Descriptor, File, New } of = Of::Nothing;
    int descriptor = -1;
    os::FileId id;     // File: the file; New: its folder
    std::string leaf;  // New
    bool operator==(const DocumentKey& other) const {
        if (of != other.of || of == Of::Nothing) return false;
        if (of == Of::Descriptor) return descriptor == other.descriptor;
        return id == other.id && os::sameNameInFolder(leaf, other.leaf);
    }
};

struct Looked {
    PlannedList planned;
    std::optional<int> stream;        // the descriptor the list reads, when it names one
    std::optional<os::FileId> listId;  // the list's file, when it is there (not a device)
    DocumentKey document;
    bool derivedIsDevice = false;  // the document named after the list is a device
};

// Several lists may use one character device, such as /dev/null, so it gives no identity to clash
// on.
std::optional<os::FileId> unlessDevice(std::optional<os::FileId> id) {
    if (id && id->characterDevice) return std::nullopt;
    return id;
}

Looked look(const ConversionRequest& request, const std::string& listName) {
    Looked looked;
    looked.planned.list = listName;
    if (listName == kStandardStream) {
        looked.stream = 0;
    } else if (!listName.empty()) {
        looked.stream = os::descriptorNamed(listName);
    }
    if (looked.stream) {
        const std::optional<os::FileId> id = os::identityOfDescriptor(*looked.stream);
        looked.planned.listMissing = !id;
        looked.planned.listIsStandardInput = *looked.stream == 0;
        looked.listId = unlessDevice(id);
    } else if (!listName.empty()) {
        looked.listId = unlessDevice(os::identityOf(listName));
    }
    // A list named by a descriptor is a stream, as "-" is: its document is
    // standard output unless -o names one.
    looked.planned.document = request.output ? *request.output
                              : looked.stream ? std::string(kStandardStream)
                                              : documentNameFor(listName, request.format.value_or(
                                                                                documents::DocumentFormat::Kml));
    const std::string& document = looked.planned.document;
    if (document == kStandardStream) {
        looked.document.of = DocumentKey::Of::Descriptor;
        looked.document.descriptor = 1;
        return looked;
    }
    if (document.empty()) return looked;
    const os::DocumentPlace place = os::placeOfDocument(document);
    switch (place.kind) {
    case Kind::Descriptor:
        looked.planned.documentMissing = !place.id;
        looked.document.of = DocumentKey::Of::Descriptor;
        looked.document.descriptor = place.descriptor;
        break;
    case Kind::File:
    case Kind::Direct:
        // A name made from the list's is meant as a file: where it is a
        // device (Windows takes COM1.kml and nul.kml for COM1 and NUL), the
        // document would go out to it and no file be left.
        looked.derivedIsDevice = !request.output && place.id && place.id->characterDevice;
        if (place.id && !place.id->characterDevice) {
            looked.document.of = DocumentKey::Of::File;
            looked.document.id = *place.id;
        }
        break;
    case Kind::New:
        if (const std::optional<os::FileId> folder = os::identityOf(place.folder)) {
            looked.document.of = DocumentKey::Of::New;
            looked.document.id = *folder;
            looked.document.leaf = place.leaf;
        }
        break;
    case Kind::Folder:
    case Kind::Failed:
        break;  // the conversion says what is wrong with it
    }
    return looked;
}

// The kind must be tested, because for a New document id is the folder's.
bool isFile(const DocumentKey& key, const os::FileId& id) { return key.of == DocumentKey::Of::File && key.id == id; }

}  // namespace

std::variant<UsageError, std::vector<PlannedList>> planDocuments(const ConversionRequest& request) {
    std::vector<Looked> all;
    for (const std::string& list : request.lists) all.push_back(look(request, list));
    using Problem = UsageError::Problem;
    for (const Looked& looked : all)
        if (looked.derivedIsDevice)
            return UsageError{Problem::DocumentIsDevice, looked.planned.list, {}, looked.planned.document};
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            if (all[i].stream && all[j].stream && *all[i].stream == *all[j].stream)
                return UsageError{Problem::ListsOneStream, all[i].planned.list, all[j].planned.list, {}};
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = 0; j < all.size(); ++j)
            if (i != j && all[j].listId && isFile(all[i].document, *all[j].listId))
                return UsageError{Problem::DocumentIsList, all[i].planned.list, all[j].planned.list, {}};
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            if (all[i].document == all[j].document)
                return UsageError{Problem::OneDocument, all[i].planned.list, all[j].planned.list,
                                  all[i].document.of == DocumentKey::Of::Descriptor && all[i].document.descriptor == 1
                                      ? std::string()
                                      : all[i].planned.document};
    std::vector<PlannedList> planned;
    for (Looked& looked : all) planned.push_back(std::move(looked.planned));
    return planned;
}

}  // namespace command_line
