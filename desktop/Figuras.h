// Whether a picture is whole, before Allegro's loader reads it. The
// desktop Allegro's PNG loader, stopped halfway by a file cut short, leaves
// behind the picture it had begun, still locked: closing the window then
// never ends. So pictures are checked here first, without Allegro.
#ifndef CROMAVEL_FIGURAS_H
#define CROMAVEL_FIGURAS_H

#include <string>
#include <string_view>

namespace figuras {

// A PNG as its writer left it: every chunk inside the file with its CRC
// right, the header's values sane, the image data inflating to exactly the
// rows the header announces, each with a known filter, and IEND last.
bool pngInteiro(std::string_view dados);
// A JPEG whose segments and scans lead from its start to its end marker.
bool jpegInteiro(std::string_view dados);
// A PNG or a JPEG (told by their first bytes), whole.
bool figuraInteira(std::string_view dados);

// Whether Allegro may be handed the picture at `caminho`: whole, or not
// there to be read at all (Allegro then finds it missing by itself).
bool legivel(const std::string& caminho);

}  // namespace figuras

#endif
