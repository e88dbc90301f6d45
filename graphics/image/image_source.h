// Reading an image's samples from files, strings and procedures.
#pragma once

#include <span>
#include <vector>

#include "graphics/image/image_operands.h"

// A data source, and how far it has been read.
struct ImageSource {
  PSObject object;
  std::span<const uint8_t> unread;  // of the string, or of the one that the procedure gave last
};

// Runs a data procedure once, for its next string.
int ps_imgproc(const PSObject& procedure, PSObject* string);

// Fills a buffer from a source. A string starts over when it is used up, a procedure's empty string stands for zeros,
// and a file that ends is `ioerror`.
int ps_imgread(ImageSource& source, std::span<uint8_t> buffer);

class ImageReader {
 public:
  explicit ImageReader(const Image& image);

  int read_row();

  // The row of each source, one after the other. The caller may change them.
  std::span<uint8_t> row() { return row_; }

  // Reads the filters among the sources to their ends, so that what follows the data is the next token of the program.
  void skip_to_end_markers();

 private:
  std::vector<ImageSource> sources_;
  std::vector<uint8_t> row_;
};
