#include "interp/file_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <set>

#include "base/find_or_trap.h"
#include "base/trap.h"
#include "interp/private_files.h"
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
  std::unique_ptr<PrivateFiles> private_files;  // while the document is only measured
  std::unique_ptr<DIR, CloseDirectory> listing;
  std::string listing_pattern;
  std::string listing_folder;  // the pattern's folder part, which begins each name
  // The kept files and marks of the listed folder that the directory has not yet shown, at the start of the listing.
  ChargedMap<PrivateFiles::Entry> unlisted;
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

using Open = OwnedDescriptor (*)(int folder, std::string_view path, int flags, mode_t mode);

Walked walk(const PathBeneath& path, int flags, Open open = open_beneath) {
  const OwnedDescriptor start = open_start(path);
  if (!start) return {OwnedDescriptor(-1), false};
  OwnedDescriptor opened = find_or_trap([&] { return open(start.get(), path.rest, flags, 0666); });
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
// opened. Appending writes each time at the end of the file as it then is, after whatever others wrote meanwhile.
// Only a plain file is opened at all, and the open does not wait for a lease that another process holds on it.
int open_flags(uint32_t mode) {
  const int access = mode == FFS_READ ? O_RDONLY : O_RDWR | O_CREAT | (mode & FFS_APPEND ? O_APPEND : 0);
  return access | O_NONBLOCK | O_NOCTTY;
}

struct Opening {
  Ref<FFs> stream;
  bool allowed;  // had the file been there
};

Opening open_plain_file(const std::optional<PathBeneath>& path, uint32_t mode) {
  if (!path) return {nullptr, false};
  Walked walked = walk(*path, open_flags(mode), open_plain_beneath);
  const int descriptor = walked.descriptor.get();
  if (!walked.descriptor) return {nullptr, !walked.refused};
  if (mode == FFS_WRITE && ftruncate(descriptor, 0) != 0) return {nullptr, true};
  if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) return {nullptr, true};
  return {open_disk_descriptor(walked.descriptor.release(), mode), true};
}

// Whether the name is one that the embedder chose and the document only repeats.
bool is_trusted_name(std::string_view name) {
  return is_builtin_name(name) || is_import_input(name) || (!name.empty() && name == psc->input_name) ||
         psc->file_support->font_files.contains(name);
}

// What lies at a path on disk, as far as a document may learn it.
enum class OnDisk { kRefused, kNoFolder, kMissing, kFile, kFolder, kOther };

OnDisk look_on_disk(const PathBeneath& path) {
  const Place place = place_of(path);
  if (place.refused) return OnDisk::kRefused;
  if (!place.folder) return OnDisk::kNoFolder;
  struct stat status;
  // Any other failure, such as a part that is no folder or a name too long, would fail the call on disk too.
  if (fstatat(place.folder.get(), place.leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? OnDisk::kMissing : OnDisk::kNoFolder;
  }
  return S_ISREG(status.st_mode) ? OnDisk::kFile : S_ISDIR(status.st_mode) ? OnDisk::kFolder : OnDisk::kOther;
}

// The key under which the files kept for a measuring run know a path, or empty for one that names no file.
std::string file_key(const PathBeneath& path) {
  return path.rest.ends_with('/') ? std::string() : PrivateFiles::key_of(path.rest);
}

using Kind = PrivateFiles::Entry::Kind;

// The path on disk of what an entry of the kept files stands for.
PathBeneath disk_path(const PathBeneath& path, const PrivateFiles::Entry& entry) {
  return {path.folder, entry.disk_key};
}

// What a key holds for a measuring run, told as look_on_disk tells it of the disk.
OnDisk look_privately(const PrivateFiles& kept, const PathBeneath& path, std::string_view key,
                      const PrivateFiles::Entry& entry) {
  switch (entry.kind) {
    case Kind::kDisk: return look_on_disk(disk_path(path, entry));
    case Kind::kFile: return OnDisk::kFile;
    case Kind::kNoFolder: return OnDisk::kNoFolder;
    case Kind::kGone: break;
  }
  const size_t slash = key.rfind('/');
  if (slash == key.npos) return OnDisk::kMissing;
  const std::string_view folder = key.substr(0, slash);
  return look_privately(kept, path, folder, kept.find(folder)) == OnDisk::kFolder ? OnDisk::kMissing
                                                                                  : OnDisk::kNoFolder;
}

// How much of a file on disk is copied at a time.
constexpr size_t kCopyBlockSize = 4096;

// A copy of a plain file on disk, or null when it does not open.
std::shared_ptr<PrivateFile> copy_from_disk(const PathBeneath& path) {
  const Ref<FFs> stream = open_plain_file(path, FFS_READ).stream;
  if (!stream) return nullptr;
  std::shared_ptr<PrivateFile> copy = make_charged<PrivateFile>();
  std::array<uint8_t, kCopyBlockSize> block;
  for (int count; (count = stream->ffsRead(block.data(), block.size())) > 0;) {
    copy->bytes.insert(copy->bytes.end(), block.begin(), block.begin() + count);
  }
  return copy;
}

// Opens a name in the granted folder for a run that changes nothing on disk. A file that it writes is a copy of the one
// on disk, or a new one; reading finds the copy, or what the disk holds where the name leads.
Opening open_privately(PrivateFiles& kept, const std::optional<PathBeneath>& path, uint32_t mode) {
  if (!path) return {nullptr, false};
  const std::string key = file_key(*path);
  if (key.empty()) return {nullptr, look_on_disk(*path) != OnDisk::kRefused};
  const PrivateFiles::Entry entry = kept.find(key);
  if (entry.kind == Kind::kFile) return {open_private_file(entry.file, mode), true};
  if (mode == FFS_READ)
    return entry.kind == Kind::kDisk ? open_plain_file(disk_path(*path, entry), mode) : Opening{nullptr, true};
  const OnDisk seen = look_privately(kept, *path, key, entry);
  if (seen == OnDisk::kRefused) return {nullptr, false};
  std::shared_ptr<PrivateFile> file;
  if (seen == OnDisk::kMissing || (seen == OnDisk::kFile && mode == FFS_WRITE)) {
    file = make_charged<PrivateFile>();
  } else if (seen == OnDisk::kFile) {
    file = copy_from_disk(disk_path(*path, entry));
  }
  if (!file) return {nullptr, true};
  kept.keep(key, file);
  return {open_private_file(std::move(file), mode), true};
}

Opening open_within_rules(std::string_view name, uint32_t mode) {
  if (mode == FFS_READ && is_trusted_name(name)) return {FFSBASE_New(name, mode), true};
  PrivateFiles* const kept = psc->file_support->private_files.get();
  return kept ? open_privately(*kept, granted_path(name), mode) : open_plain_file(granted_path(name), mode);
}

int refuse_or_miss(const PathBeneath& path) {
  return fail(look_on_disk(path) == OnDisk::kRefused ? PSERR_INVALIDFILEACCESS : PSERR_UNDEFINEDFILENAME);
}

int delete_privately(PrivateFiles& kept, const PathBeneath& path) {
  const std::string key = file_key(path);
  if (key.empty()) return refuse_or_miss(path);
  const OnDisk seen = look_privately(kept, path, key, kept.find(key));
  if (seen == OnDisk::kRefused) return fail(PSERR_INVALIDFILEACCESS);
  if (seen != OnDisk::kFile && seen != OnDisk::kOther) return fail(PSERR_UNDEFINEDFILENAME);
  kept.mark_gone(key);
  return 0;
}

// What is renamed, a file, a folder or anything else, is only recorded: the kept files know where it lies on disk.
int rename_privately(PrivateFiles& kept, const PathBeneath& from_path, const PathBeneath& to_path) {
  const std::string from_key = file_key(from_path);
  const std::string to_key = file_key(to_path);
  if (from_key.empty()) return refuse_or_miss(from_path);
  if (to_key.empty()) return refuse_or_miss(to_path);
  const OnDisk from = look_privately(kept, from_path, from_key, kept.find(from_key));
  const OnDisk to = look_privately(kept, to_path, to_key, kept.find(to_key));
  if (from == OnDisk::kRefused || to == OnDisk::kRefused) return fail(PSERR_INVALIDFILEACCESS);
  if (from == OnDisk::kMissing || from == OnDisk::kNoFolder || to == OnDisk::kNoFolder) {
    return fail(PSERR_UNDEFINEDFILENAME);
  }
  if (from_key == to_key) return 0;
  // A folder goes only to a free name outside itself, and nothing else takes the place of a folder.
  const bool refused_by_disk =
      from == OnDisk::kFolder ? to != OnDisk::kMissing || to_key.starts_with(from_key + '/') : to == OnDisk::kFolder;
  if (refused_by_disk) return fail(PSERR_UNDEFINEDFILENAME);
  kept.move(from_key, to_key);
  return 0;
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
  FileSupport& support = *psc->file_support;
  const auto [directory, pattern] = psf_splitpath(path);
  const bool is_root = directory.empty() && (path.starts_with('/') || path.starts_with('\\'));
  support.listing_folder = is_root || !directory.empty() ? std::string(directory) + '/' : "";
  support.listing_pattern = pattern;
  support.listing.reset();
  support.unlisted.clear();
  std::optional<PathBeneath> granted = granted_path(support.listing_folder);
  if (!granted) return;
  std::string key;
  if (support.private_files) {
    // A folder that the run renamed is listed where it lies on disk.
    key = PrivateFiles::key_of(granted->rest);
    const PrivateFiles::Entry entry = support.private_files->find(key);
    if (entry.kind != Kind::kDisk) return;
    granted->rest = entry.disk_key.empty() ? std::string() : entry.disk_key + '/';
  }
  Walked walked = walk(*granted, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (!walked.descriptor) return;
  DIR* const listing = fdopendir(walked.descriptor.get());
  if (listing) walked.descriptor.release();
  support.listing.reset(listing);
  if (listing && support.private_files) support.unlisted = support.private_files->entries_in(key);
}

// The next entry of the listed folder, as a measuring run sees it: the directory's entries, less those marked gone,
// and then the names that the run made. Nothing at the end.
std::optional<std::string> next_entry(FileSupport& support) {
  while (const dirent* entry = support.listing ? readdir(support.listing.get()) : nullptr) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const auto kept = support.unlisted.find(name);
    if (kept == support.unlisted.end()) return std::string(name);
    const bool exists = kept->second.kind != Kind::kGone;
    support.unlisted.erase(kept);
    if (exists) return std::string(name);
  }
  support.listing.reset();
  while (!support.unlisted.empty()) {
    auto made = support.unlisted.extract(support.unlisted.begin());
    if (made.mapped().kind != Kind::kGone) return std::string(std::string_view(made.key()));
  }
  return std::nullopt;
}

}  // namespace

void psfinit() {
  psc->file_support = new FileSupport;
  std::string& prefix = psc->file_support->granted_prefix;
  prefix = text_or_empty(psc->file_directory ? psc->file_directory : std::getenv("VEK_FILE_DIR"));
  if (!prefix.empty() && !prefix.ends_with('/')) prefix += '/';
  if (psc->files_private) psc->file_support->private_files = std::make_unique<PrivateFiles>();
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
  if (PrivateFiles* const kept = psc->file_support->private_files.get()) return delete_privately(*kept, *path);
  const Place place = place_of(*path);
  if (place.refused) return fail(PSERR_INVALIDFILEACCESS);
  return place.folder && unlinkat(place.folder.get(), place.leaf.c_str(), 0) == 0 ? 0 : fail(PSERR_UNDEFINEDFILENAME);
}

int psfrename(std::string_view old_name, std::string_view new_name) {
  const std::optional<PathBeneath> from_path = granted_path(old_name);
  const std::optional<PathBeneath> to_path = granted_path(new_name);
  if (!from_path || !to_path) return fail(PSERR_INVALIDFILEACCESS);
  if (PrivateFiles* const kept = psc->file_support->private_files.get()) {
    return rename_privately(*kept, *from_path, *to_path);
  }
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
  while (const std::optional<std::string> name = next_entry(support)) {
    if (ps_wild(*name, support.listing_pattern)) return support.listing_folder + *name;
  }
  return std::nullopt;
}
