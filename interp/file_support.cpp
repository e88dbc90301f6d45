#include "interp/file_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <set>

#include "base/find_or_trap.h"
#include "base/trap.h"
#include "interp/wildcard.h"
#include "runtime/beneath.h"
#include "runtime/text.h"
#include "streams/current_import.h"
#include "streams/file_stream.h"
#include "streams/memory_stream.h"

struct FileSupport {
  struct CloseDirectory {
    void operator()(DIR* directory) const { closedir(directory); }
  };

  std::string granted_prefix;  // the granted directory and a slash; empty when there is none
  std::set<std::string, std::less<>> font_files;
  std::unique_ptr<DIR, CloseDirectory> listing;
  std::string listing_pattern;
};

namespace {

// Asking the system about a path costs about as much as executing so many objects.
constexpr int kWorkOfSystemCall = 16;

// Not in the context, because shut-down destroys the streams that a document left open after the context's state.
int open_file_count = 0;

class DiscardingStream : public FFs {
 public:
  DiscardingStream() : FFs(FFS_WRITE) {}

  bool ffsPutc(int) override { return true; }
  int ffsWrite(const uint8_t*, int count) override { return count; }
};

void delete_counted_stream(ObjHeader* object) {
  --open_file_count;
  _FFS_Delete(object);
}

// Where a name leads behind a prefix: the folder that the prefix names, which the embedder chose and whose links count,
// and the rest of the path beneath that folder, which passes through no "..". A prefix may end inside a file name;
// then that part of it begins the rest.
struct PathBeneath {
  std::string folder;
  std::string rest;
};

// The path of a name behind a prefix, or nothing when it could lead anywhere else by its text alone. Links are
// refused by the walk, even where they point back inside, since renaming can change where a relative one leads.
std::optional<PathBeneath> path_behind(std::string_view prefix, std::string_view name) {
  if (prefix.empty() || name.find('\0') != name.npos) return std::nullopt;
  if (name.starts_with('/')) {
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
  }
  const size_t folder_end = prefix.rfind('/') + 1;
  PathBeneath path{std::string(folder_end == 0 ? "." : prefix.substr(0, folder_end)),
                   std::string(prefix.substr(folder_end)) += name};
  path.rest.erase(0, path.rest.find_first_not_of('/'));
  for (std::string_view parts = path.rest; !parts.empty();) {
    const size_t end = std::min(parts.find('/'), parts.size());
    if (parts.substr(0, end) == "..") return std::nullopt;
    parts.remove_prefix(std::min(end + 1, parts.size()));
  }
  return path;
}

std::optional<PathBeneath> granted_path(std::string_view name) {
  return path_behind(psc->file_support->granted_prefix, name);
}

// The folder that a prefix names, where every walk starts.
OwnedDescriptor open_start(const PathBeneath& path) {
  poll_work(kWorkOfSystemCall);
  // A machine out of descriptors must not pass for a missing folder.
  return find_or_trap([&] { return OwnedDescriptor(open(path.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)); });
}

// Whether the walk that just failed met a link or would have left the folder.
bool walk_was_refused() { return errno == ELOOP || errno == EXDEV; }

// A descriptor from walking a path, or a negative one; `refused` when the walk met a link.
struct Walked {
  OwnedDescriptor descriptor;
  bool refused;
};

Walked walk(const PathBeneath& path, int flags) {
  const OwnedDescriptor start = open_start(path);
  if (!start) return {OwnedDescriptor(-1), false};
  OwnedDescriptor opened = find_or_trap([&] { return open_beneath(start.get(), path.rest, flags, 0666); });
  const bool refused = !opened && walk_was_refused();
  return {std::move(opened), refused};
}

// The folder that holds a path's last part, with that part; `refused` also when the part is a link. Whatever the link
// check sees, the call that follows acts on an entry of the folder that the walk reached.
struct Place {
  OwnedDescriptor folder;
  std::string leaf;
  bool refused;
};

Place place_of(const PathBeneath& path) {
  const OwnedDescriptor start = open_start(path);
  if (!start) return {OwnedDescriptor(-1), {}, false};
  PlaceBeneath place = find_or_trap([&] { return place_beneath(start.get(), path.rest); });
  const bool refused = place.folder ? is_link_in(place.folder.get(), place.leaf) : walk_was_refused();
  return {std::move(place.folder), std::string(place.leaf), refused};
}

// Reading never creates; writing creates and keeps what is there, and only plain writing then empties the file that it
// opened. A pipe or a device could block for ever, so the open does not wait and only a plain file is used.
int open_flags(uint32_t mode) { return (mode == FFS_READ ? O_RDONLY : O_RDWR | O_CREAT) | O_NONBLOCK | O_NOCTTY; }

struct Opening {
  Ref<FFs> stream;
  bool allowed;  // had the file been there
};

Opening open_plain_file(const std::optional<PathBeneath>& path, uint32_t mode) {
  if (!path) return {nullptr, false};
  Walked walked = walk(*path, open_flags(mode));
  const int descriptor = walked.descriptor.get();
  struct stat status;
  if (!walked.descriptor || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    return {nullptr, !walked.refused};
  }
  if (mode == FFS_WRITE && ftruncate(descriptor, 0) != 0) return {nullptr, true};
  if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) return {nullptr, true};
  return {open_disk_descriptor(walked.descriptor.release(), mode), true};
}

// Whether the name is one that the embedder chose and the document only repeats.
bool is_trusted_name(std::string_view name) {
  return is_builtin_name(name) || is_import_input(name) || (!name.empty() && name == psc->input_name) ||
         psc->file_support->font_files.contains(name);
}

Opening open_within_rules(std::string_view name, uint32_t mode) {
  if (mode == FFS_READ && is_trusted_name(name)) return {FFSBASE_New(name, mode), true};
  Opening opening = open_plain_file(granted_path(name), mode);
  if (!opening.stream && mode == FFS_READ) {
    opening.stream = open_plain_file(path_behind(text_or_empty(FFS_GetSearchPath()), name), mode).stream;
  }
  return opening;
}

// 0 for a text that is no access string.
uint32_t mode_of(std::string_view access) {
  if (access == "r") return FFS_READ;
  if (access == "w") return FFS_WRITE;
  if (access == "a") return FFS_WRITE | FFS_APPEND;
  if (access == "r+" || access == "w+") return FFS_READ | FFS_WRITE;
  return access == "a+" ? FFS_READ | FFS_WRITE | FFS_APPEND : 0;
}

std::optional<FFs*> special_stream(std::string_view name) {
  if (name == "%stdin") return psc->std_in;
  if (name == "%stdout") return psc->std_out;
  if (name == "%stderr") return psc->std_err;
  if (name == "%statementedit" || name == "%lineedit") return nullptr;
  return std::nullopt;
}

void start_listing(std::string_view path) {
  const auto [directory, pattern] = psf_splitpath(path);
  const bool is_root = directory.empty() && (path.starts_with('/') || path.starts_with('\\'));
  const std::optional<PathBeneath> granted =
      granted_path(is_root || !directory.empty() ? std::string(directory) + '/' : "");
  psc->file_support->listing_pattern = pattern;
  psc->file_support->listing.reset();
  if (!granted) return;
  Walked walked = walk(*granted, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (!walked.descriptor) return;
  DIR* const listing = fdopendir(walked.descriptor.get());
  if (listing) walked.descriptor.release();
  psc->file_support->listing.reset(listing);
}

}  // namespace

void psfinit() {
  psc->file_support = new FileSupport;
  std::string& prefix = psc->file_support->granted_prefix;
  prefix = text_or_empty(psc->file_directory ? psc->file_directory : std::getenv("VEK_FILE_DIR"));
  if (!prefix.empty() && !prefix.ends_with('/')) prefix += '/';
  psc->std_in = FFSSTD_New().release();
  psc->std_out = FFS_New<DiscardingStream>().release();
  psc->std_err = FFS_New<DiscardingStream>().release();
}

void psffin() {
  for (FFs** stream : {&psc->std_in, &psc->std_out, &psc->std_err}) {
    if (*stream) OBJ_Delete(header_of(std::exchange(*stream, nullptr)));
  }
  delete std::exchange(psc->file_support, nullptr);
}

void psfprint(std::string_view text) {
  psc->std_out->ffsWrite(as_bytes(text).data(), static_cast<int>(text.size()));
  psc->std_out->ffsFlush();
}

int psfreadline(const PSObject* file, PSObject* string) {
  FFs* const stream = file ? file->stream() : psc->std_in;
  if (!stream) return fail(PSERR_IOERROR);
  const int count =
      trap_guard(-1, [&] { return stream->ffsReadUntil(string->bytes().data(), string->length, "\n\r", 2, nullptr); });
  if (count < 0) return fail(PSERR_IOERROR);
  *string = string->interval(0, count);
  return 0;
}

GrantedFolder granted_folder() {
  if (!psc->file_support || psc->file_support->granted_prefix.empty()) return GrantedFolder::kNone;
  struct stat status;
  const bool present = stat(psc->file_support->granted_prefix.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  return present ? GrantedFolder::kPresent : GrantedFolder::kMissing;
}

void allow_font_file(std::string_view name) { psc->file_support->font_files.emplace(name); }

int count_as_open_file(FFs& stream) {
  if (open_file_count >= kMaxOpenFiles) return fail(PSERR_LIMITCHECK);
  // The file object's handle would not tell: a filter keeps its source open after `closefile`.
  header_of(&stream)->destructor = delete_counted_stream;
  ++open_file_count;
  return 0;
}

Ref<FFs> open_document_file(std::string_view name, uint32_t mode) {
  // Asked first as well, because opening a file for writing empties it.
  if (open_file_count >= kMaxOpenFiles) {
    fail(PSERR_LIMITCHECK);
    return nullptr;
  }
  const auto [stream, allowed] = open_within_rules(name, mode);
  if (!stream) fail(allowed ? PSERR_UNDEFINEDFILENAME : PSERR_INVALIDFILEACCESS);
  return stream && count_as_open_file(*stream) == 0 ? stream : nullptr;
}

std::optional<int64_t> document_file_length(std::string_view name) {
  const Ref<FFs> stream = open_within_rules(name, FFS_READ).stream;
  if (!stream) return std::nullopt;
  return stream->ffsIsSeekable() ? std::max<int64_t>(stream->ffsLength(), 0) : 0;
}

int psf_openfile(PSObject* file, std::string_view name, std::string_view access) {
  const uint32_t mode = mode_of(access);
  if (mode == 0) return fail(PSERR_INVALIDFILEACCESS);
  if (const std::optional<FFs*> special = special_stream(name)) {
    *file = ps_file(*special);
    return 0;
  }
  const Ref<FFs> stream = open_document_file(name, mode);
  if (!stream) return 1;
  *file = ps_file(stream.get());
  return 0;
}

int psfdelete(std::string_view name) {
  const std::optional<PathBeneath> path = granted_path(name);
  if (!path) return fail(PSERR_INVALIDFILEACCESS);
  const Place place = place_of(*path);
  if (place.refused) return fail(PSERR_INVALIDFILEACCESS);
  return place.folder && unlinkat(place.folder.get(), place.leaf.c_str(), 0) == 0 ? 0 : fail(PSERR_UNDEFINEDFILENAME);
}

int psfrename(std::string_view old_name, std::string_view new_name) {
  const std::optional<PathBeneath> from_path = granted_path(old_name);
  const std::optional<PathBeneath> to_path = granted_path(new_name);
  if (!from_path || !to_path) return fail(PSERR_INVALIDFILEACCESS);
  const Place from = place_of(*from_path);
  const Place to = place_of(*to_path);
  if (from.refused || to.refused) return fail(PSERR_INVALIDFILEACCESS);
  const bool renamed =
      from.folder && to.folder && renameat(from.folder.get(), from.leaf.c_str(), to.folder.get(), to.leaf.c_str()) == 0;
  return renamed ? 0 : fail(PSERR_UNDEFINEDFILENAME);
}

SplitPath psf_splitpath(std::string_view path) {
  const size_t last = path.find_last_of("/\\:]");
  if (last == path.npos) return {{}, path};
  return {path.substr(0, last + (path[last] == ':')), path.substr(last + 1)};
}

std::optional<std::string> psfdirnext(std::optional<std::string_view> pattern) {
  if (pattern) start_listing(*pattern);
  FileSupport& support = *psc->file_support;
  while (const dirent* entry = support.listing ? readdir(support.listing.get()) : nullptr) {
    if (ps_wild(entry->d_name, support.listing_pattern)) return entry->d_name;
  }
  support.listing.reset();
  return std::nullopt;
}
