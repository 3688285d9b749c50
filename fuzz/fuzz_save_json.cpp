// The JSON of a save image, hostile on both sides: the input's first 2326 bytes are a
// slot file (zero-padded when shorter), the rest a document given to from-json.
// - The image's own document rebuilds it byte for byte on any other image.
// - The given document is taken or refused with one line; nothing crashes. A document
//   that is taken leaves an image whose own document rebuilds it again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "save/save.h"
#include "verbs/save_json.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_save_json: %s\n", what);
    std::abort();
}

// Every byte of `image` comes back from its document onto an image of other bytes.
void round_trip(const SaveImage& image) {
    SaveImage rebuilt;
    std::memset(&rebuilt, 0xA5, sizeof rebuilt);
    check(host::apply_json(rebuilt, host::image_json(image, 0, "SAVE0.ZKN")).empty(), "an image's own document is refused");
    check(std::memcmp(&rebuilt, &image, sizeof image) == 0, "an image's own document does not rebuild it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SaveImage image{};
    std::memcpy(&image, data, std::min(size, sizeof image));
    round_trip(image);
    if (size <= sizeof image) return 0;
    const std::string document(reinterpret_cast<const char*>(data) + sizeof image, size - sizeof image);
    const std::string why = host::apply_json(image, document);
    check(why.find('\n') == std::string::npos, "a refusal takes more than one line");
    if (why.empty()) round_trip(image);
    return 0;
}
