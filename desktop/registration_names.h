// The names of a registration's files. They come from a pack's folder name or a slideshow's
// name, which are a stranger's text: characters a file name cannot hold are replaced, the
// length is bounded by the bytes a file system allows in a name, and a hash of what the
// registration stands for keeps two registrations apart whose names read alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest file name, in bytes of its UTF-8 form, that Linux file systems take.
inline constexpr size_t kLongestFileNameBytes = 255;

// The longest start of text whose UTF-8 form takes at most maxBytes, cut between characters
// (a surrogate pair is one character).
std::u16string CutToUtf8Bytes(std::u16string_view text, size_t maxBytes);

// The registration id for text (a pack folder's name) standing for identity (the folder's
// absolute path): the text with "/", "\", control characters and the characters Windows
// refuses in names replaced by "_", then "-" and twelve hex digits of a hash of identity. It
// is short enough that "pelmora-" + id + ".xml" fits in kLongestFileNameBytes.
std::u16string RegistrationId(std::u16string_view text, std::u16string_view identity);

// "pelmora-" + id: the name of the files and folders of a registration (with an extension
// where the desktop wants one), which marks them as ours.
std::u16string RegistrationFileStem(std::u16string_view id);
