// The files that vekimport names to the filter. The filter's name fields are short, so a file whose path does not fit
// is opened here and named by its descriptor.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "runtime/descriptor.h"

// A name for a file that fits a field of VEK_NAME_SIZE and is good while this lives. Where it can, it still ends in
// the file's own name, so that the files beside it can be found.
class ShortPath {
 public:
  explicit ShortPath(const std::filesystem::path& path);
  const char* c_str() const { return name_.c_str(); }

 private:
  std::optional<OwnedDescriptor> descriptor_;
  std::string name_;
};

// The document. The filter reads it several times, so one that comes through a pipe is kept in a temporary file.
class Input {
 public:
  // "-" is standard input. Throws a Failure.
  explicit Input(const std::string& argument);

  // For messages.
  const std::string& title() const { return title_; }
  // For the filter.
  std::string short_path() const;
  std::string default_output_name() const;
  bool is_same_file(const char* path) const;
  // Whether there are bytes, and they begin as no PostScript file does. Such a file may still run.
  bool looks_foreign() const;
  // Whether it has fewer bytes than any PostScript program that draws.
  bool is_nearly_empty() const;
  // The open document, for reading it from its start.
  int descriptor() const { return (copy_ ? *copy_ : source_).get(); }

 private:
  void keep_copy();

  bool is_standard_input_;
  std::string title_;
  OwnedDescriptor source_;
  struct stat identity_ {};
  std::optional<OwnedDescriptor> copy_;
};

// Whether an output that the user named is a device, a pipe or a socket, which takes one picture as standard output
// does: no other name can be made beside it.
bool is_stream_output(const std::string& output);

// The picture that goes to standard output, a device or a pipe. The writer makes it in a folder of its own, and it is
// sent whole once the import is over, so that no part of a picture, nor a second one, ever reaches the reader. The
// folder goes when this does.
class HeldPicture {
 public:
  // Throws a Failure.
  HeldPicture();
  ~HeldPicture();
  HeldPicture(const HeldPicture&) = delete;
  HeldPicture& operator=(const HeldPicture&) = delete;

  const std::string& path() const { return path_; }
  // Copies the picture of `document` to the output of that name: "-" for standard output. Throws a Failure.
  void send(const std::string& output, const std::string& document) const;

 private:
  std::string folder_;
  std::string path_;
};
