// The placeholder data set: one manifest of every asset the game loads, and
// the generator that makes each of them.
//
// Adding an asset: find the Add... function of its area in manifest.cpp (or
// write one and call it from BuildManifest()) and push one entry made with
// the helpers below: PictureAsset (pack, name, size, colour key, cells),
// PalettedAsset and ColourTableAsset for recoloured character pictures,
// SoundAsset and MusicAsset, RecordAsset for stage and course files.
// Everything else (colours, numbers, pitches, packing) follows from the entry.
// A cell the screens show for a purpose gets a caption saying it (the caption
// tables in manifest.cpp); a character's pictures get its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/assets.h"

namespace hm::tools {

enum class AssetKind {
    Picture,          // a BMP, 24 bits
    PalettedPicture,  // an 8-bit BMP of the character palette, recoloured by colour tables
    ColourTable,      // 256 colours replacing the character palette
    Sound,            // a whole sound (effect, voice)
    Music,            // a streamed sound with a loop point
    Stage,            // a .stg file
    Course,           // a .rcd file
};

// A rectangle the game reads from a picture, in pixels.
struct CellRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const CellRect&) const = default;
};

// A short text laid over a picture: what a cell, or a piece of one, shows
// on the screen ("Start", "Music volume").  The piece the game shows for a
// choice taken is lit (framed, its text led by a pointer), one for a choice
// not taken dim (greyed).  A cell holding only lit texts is filled bright,
// one holding only dim texts dark (Tone), so that a highlight drawn over
// its plain line, or beside the choices not taken, is the brighter one.
enum class Look { Plain, Lit, Dim };
struct Caption {
    CellRect at;
    std::string text;
    Look look = Look::Plain;
    int maxHeight = 96;  // of the font, in pixels: the text is as large as fits up to this
};

// How a cell is filled beside its own colour: Own, Bright (a highlight, a
// choice taken, a bar's fill), Dark (the plain line a highlight covers, a
// choice not taken, a bar's background) or Band (a strip the screens draw
// full width behind their lines, and the play area's frame: one dark slate
// without outline or number, so that it reads as a backdrop, not a box).
enum class Tone { Own, Bright, Dark, Band };
struct CellTone {
    CellRect at;
    Tone tone;
};

// How the recorded runs of the game draw a rectangle of a picture: with
// ordinary blending at least once, else only added to the screen, else
// darkening it (the screen times one less the picture: smoke, shadows), or
// not recorded.
enum class DrawnAs : std::int8_t { Unrecorded = -1, Plain = 0, Added = 1, Darkened = 2 };

struct Asset {
    std::string pack;  // file name in the data folder, case as the game spells it ("Sound.vuk")
    std::string name;  // entry name
    AssetKind kind = AssetKind::Picture;

    // Pictures.
    int width = 0, height = 0;
    std::uint32_t colourKey = 0;  // 0xFF000000 black, 0xFFFF00FF magenta, 0 none
    std::vector<CellRect> cells;
    // cells[0, listedCells) are listed in the manifest; the rest are the
    // rectangles the game reads beside them, recorded from headless runs of
    // the game (tools/lib/drawn_rects.inc).
    std::size_t listedCells = 0;
    int colourBase = 0;  // cell i's own colour is CellColour(colourBase + i) (its fill: CellFill)
    int label = -1;      // a large number drawn in the middle of the picture (-1: none)
    // Texts over the cells; a cell holding one shows no number.
    std::vector<Caption> captions;
    // A character's pictures: its name, in every cell, so that on the
    // screen one can tell who is who.
    std::string character;
    // A character's own picture (its sprite sheets, card and portrait):
    // every cell in the character's colour (CharacterColour), the sheets'
    // and cards' team part aside.
    int roster = -1;
    // A picture of every character (chips, name plates, faces): cell
    // rosterCellFirst + r in the colour of roster index r.
    int rosterCellFirst = -1;
    // The cell the screens show small (a card's small face): the name, or
    // its first letters where the whole does not fit, instead of a number.
    int faceCell = -1;
    // Rectangles inside cells left in the colour key, where a screen shows
    // what it draws under the picture through it (the player label under
    // the cards of team select and character select).  A cell with one
    // shows no number.
    std::vector<CellRect> keyedClear;
    // Windows in the colour key inside the figures of a character's sprite
    // sheets, below the name, so that a fighter or runner behind another
    // of its size still shows through it: drawn with their cell, holding a
    // row of the first letters of its name beside a small facing arrow and,
    // below it, tiles of its two colours (the number goes small into the
    // frame below).
    std::vector<CellRect> windows;
    // Figures in the 3 x 5 pixel font, as large as they fit, for cells too
    // small for letters (the play display's score digits and signs, its
    // boost levels' digits, the title's point): digits, the signs + and -
    // and the point.
    struct Figure {
        CellRect at;
        std::string text;
    };
    std::vector<Figure> figures;
    // Words on a character picture's cells, in its light ink ringed by the
    // outline (the frames of a card shown once its player has decided).
    struct Words {
        CellRect at;
        std::string text;
    };
    std::vector<Words> cellWords;
    // Cells the game draws grown to several times their size (the fight's
    // spreading blast): they carry no number, which would show huge.
    std::vector<int> grownCells;
    // Cells filled otherwise than by their own colour, beside those the
    // captions make bright or dark (ToneOf).
    std::vector<CellTone> tones;
    // Strips the screens draw a figure from piece by piece (a row of digits
    // and signs, the fight's markers over the players' heads), and pieces
    // laid closer than the game reads them (a place read a row into the
    // next): every cell inside one takes the strip's one plate colour
    // (PlateColour), without outline or number, and its texts are set alike
    // in the ink that reads on it; so a score reads as one figure, and a
    // piece read reaching into the next one shows only plate.  Plates are
    // dark, with bright ink; warm for the race clock's last seconds; light
    // for pieces the screens show as a choice taken.
    enum class Shade { Dark, Warm, Light };
    struct Plate {
        CellRect at;
        Shade shade = Shade::Dark;
    };
    std::vector<Plate> plates;
    // Cells the game draws over the players as a halo (zanibe's summons): a
    // ring in the cell's fill round a see-through middle (the colour key),
    // without outline or number.
    std::vector<int> haloCells;
    // A gauge the game draws over a player's panel from the picture (a
    // character's spirit): its frame, dark, naming the gauge over a darker
    // track where the game lays the fill; the fill, in the character's
    // colour, which the game draws narrowed to the part filled; and the mark
    // of a full gauge, light, which it draws over the frame instead of the
    // fill, saying so over the same track filled whole.  The tracks lie, in
    // their cells, where the game draws the fill over them.  The game draws
    // the full mark off the frame's corner, larger than the frame: only its
    // part that lies on the frame (fullOnFrame) is drawn, the rest is left
    // in the colour key (keyedClear), so that the mark sits on its frame.
    // None of the three carries a number or the character's name in the
    // corner.
    struct Gauge {
        int frame = -1, fill = -1, full = -1;  // cells
        int roster = -1;                       // whose colour the fill is
        CellRect frameTrack, fullTrack;        // from the cell's top left corner
        CellRect fullOnFrame;                  // from the full mark's top left corner
        std::string title, fullTitle;          // "lufti's spirit", "Spirit full!"
    };
    std::vector<Gauge> gauges;
    // Cells the game darkens the screen with many at once, one over another
    // (the weakness smoke: a dozen puffs over a fighter): a darker grey, as
    // darkening takes away what the picture holds, without a number, so that
    // what lies under them stays readable.
    std::vector<int> smokeCells;
    // Stage scenery: low-contrast cells (CalmCellColour) with faint
    // numbers, so that the players, effects and items stand out on them.
    bool calm = false;
    // A race section's stage picture (0..12): its course painted over the
    // calm cells where the race shows it, as the runners meet it: the
    // ground between its walls lighter, in lanes of depth, with a mark at
    // every step of its height, the walls that stop a runner, and the goal
    // line across the depths the goal takes, with a sign saying "Goal"
    // (RaceCourseInk).
    int raceSection = -1;
    // The cells' colours at this strength out of 256: a sheet the game
    // writes its own white texts over is darker.
    int fillStrength = 256;
    // The number drawn in cell i when it is not i (a sheet whose cells are
    // not numbered from 0 in list order).
    std::vector<int> cellNumbers;
    // Character sheets: the way the character faces, shown by an arrow in
    // every cell (-1 left, 1 right, 0 no arrow).
    int facing = 0;
    // Effect pictures, drawn added to the screen: every cell dim in its
    // middle (SoftCellColour) and fading to black, which adds nothing, at its
    // edges, with a dim number and no outline, so that effects read as glows;
    // without a colour key the rest of the picture is black.  softCells:
    // only these cells are soft (a picture drawn partly added).  These are
    // where the game is expected to add; how the recorded runs of the game
    // really draw a cell decides over them (drawnAs).
    bool soft = false;
    std::vector<int> softCells;
    // Per cell, how the drawn-cells runs drew it (tools/lib/drawn_rects.inc;
    // missing: not recorded).  A cell they darken the screen with is soft
    // and grey, so that it darkens without a hue (the weakness smoke).
    std::vector<DrawnAs> drawnAs;

    // Colour tables: the team colours they put into the palette's team range.
    int team = 0;

    // Sounds.
    std::uint32_t rate = 22050;
    std::uint16_t bits = 16;
    std::uint16_t channels = 1;
    int lengthMs = 0;
    int loopStartMs = 0;  // music only
    double hz = 0;        // 0: given by the manifest, a different pitch for every sound

    // Stage and course files.
    std::vector<Record> records;
};

// Every asset; the entries of each pack in manifest order.
const std::vector<Asset>& Manifest();

// ---- Making entries -----------------------------------------------------------

Asset PictureAsset(const std::string& pack, const std::string& name, int width, int height,
                   std::uint32_t colourKey, std::vector<CellRect> cells);
// An 8-bit picture of the character palette, colour key magenta.
Asset PalettedAsset(const std::string& pack, const std::string& name, int width, int height,
                    std::vector<CellRect> cells);
Asset ColourTableAsset(const std::string& pack, const std::string& name, int team);
Asset SoundAsset(const std::string& pack, const std::string& name, int lengthMs, std::uint32_t rate = 22050,
                 std::uint16_t bits = 16, std::uint16_t channels = 1);
// Music of 22050 Hz, 16-bit mono that plays loopLengthMs on from its loop point.
Asset MusicAsset(const std::string& pack, const std::string& name, int loopStartMs, int loopLengthMs);
// A .stg or .rcd file (kind Stage or Course).
Asset RecordAsset(const std::string& pack, const std::string& name, AssetKind kind, std::vector<Record> records);

// The asset's file bytes; the same bytes on every call.
Bytes MakeAsset(const Asset& asset);

// Writes every pack of the manifest into the folder (created when missing).
// False, with the reason in error, when something cannot be written or the
// pictures' font is not installed.
bool GenerateDataSet(const std::string& folder, std::string& error);

// ---- What the generated files hold, for checks -------------------------------

// The fill colour (opaque 0xFFRRGGBB) of cell colour number n of a 24-bit
// picture: never black, white, magenta or an outline colour; different for
// n = 0..511.
std::uint32_t CellColour(int n);

// The one colour of roster index r (0..29) on every picture of it: its
// sheets, card and small face, portrait, chip, name plate and face; thirty
// different mid-light colours, darker than any bright cell, in six families
// of hues far apart (red, gold, green, cyan, blue, magenta), five shades of
// each.
std::uint32_t CharacterColour(int roster);
// The second colour of roster index r, on its figures' tiles and its card's
// small face: the hue of another family than its own colour's, a different
// one for each of the five characters of a family, so that any two
// characters differ by more than a shade of one hue, in their colour or in
// their second colour.
std::uint32_t CharacterAccent(int roster);

// How cell i is filled: as the picture's tones say, else Bright when every
// caption on it is lit, Dark when every one is dim, else Own (a caption
// lies on the smallest cell that holds it whole).
Tone ToneOf(const Asset& asset, int i);

// Whether cell i of the picture carries its number: only in a picture
// without captions, and not in a picture's one whole cell, a band, a
// character's small face, a grown cell, a strip's cell, a halo, a gauge's
// or a smoke cell or one with a keyed-clear window.
bool CarriesNumber(const Asset& asset, int i);

// Whether cell i of the picture is soft: as the recorded runs draw it
// (Asset::drawnAs: added or darkened), else as the manifest expects
// (SoftByDefault).
bool IsSoftCell(const Asset& asset, int i);
// Whether the recorded runs darken the screen with cell i (and never draw
// it with ordinary blending): a soft cell in greys.
bool IsDarkeningCell(const Asset& asset, int i);
// Whether the manifest expects cell i to be added to the screen
// (Asset::soft, Asset::softCells).
bool SoftByDefault(const Asset& asset, int i);

// The middle of cell colour number n in a soft picture: CellColour at half
// strength.
std::uint32_t SoftCellColour(int n);

// The fill of cell colour number n in calm scenery: a dark, low-contrast
// slate (every component within 0x34..0x54), never black.
std::uint32_t CalmCellColour(int n);

// The fill of cell i of a picture: SoftCellColour or CalmCellColour of
// colourBase + i for soft and calm cells (a darkening cell's a mid grey, a
// smoke cell's a dark one); else the character's colour for a character's
// cell; else a strip's plate colour; else a gauge's (a dark or light shade
// of its character's colour, the fill that colour itself); else a halo's
// light ring; else by its tone: CellColour of colourBase + i (at the
// picture's fillStrength), a bright or dark shade of it, or the band
// colour.
std::uint32_t CellFill(const Asset& asset, int i);
// The same, of the picture of that name and its cell at that rectangle (0,
// which no fill is, when there is none); for tests that read the generated
// pictures on the screen.
std::uint32_t CellFillAt(const std::string& picture, const CellRect& at);

// Colour of the area outside every cell: the key's colour, or dark grey
// without a key.
std::uint32_t BackgroundColour(std::uint32_t colourKey);

// The plate colour of a strip (Asset::plates): a dark slate, a warm red or
// a light sand.
std::uint32_t PlateColour(Asset::Shade shade);

// The colours a race section's stage picture paints its course in
// (Asset::raceSection): the ground's two lanes, the marks of its steps, the
// walls' two stripes, the goal line's light and dark squares and the sign
// beside it.
struct CourseInk {
    std::uint32_t lanes[2], step, walls[2], goal[2], sign;
};
const CourseInk& RaceCourseInk();

// Whether the pixel at (x, y), inside a cell, is left in the colour key: a
// keyed-clear window, or off the ring of a halo.
bool SeeThrough(const Asset& asset, int x, int y);

// Which cell's picture shows at each pixel, rows top to bottom (-1: none):
// the last drawn of the cells holding it, as the pictures are drawn (the
// larger cells first, so that a small one lying on a large one shows).
std::vector<int> CellsShown(const Asset& asset);

// The 8-bit character palette.  Index 0 is magenta (the key), 1 and 2 the
// outline and number colours, kPaletteCellFirst + r the colour of roster
// index r (every cell of its pictures), kPaletteAccentFirst + r its second
// colour, and the team range kTeamFirst..255
// a ramp of shades: grey in the pictures themselves, the team's colour in
// the colour table of team t.  team -1: the pictures' own.
constexpr int kPaletteCellFirst = 16;
constexpr int kTeamFirst = 224;
// The palette index of every cell of roster index r's sheets and card.
constexpr int CharacterPaletteIndex(int roster) { return kPaletteCellFirst + roster; }
// The palette index of its second colour (CharacterAccent).
constexpr int kPaletteAccentFirst = kPaletteCellFirst + 30;
constexpr int CharacterAccentIndex(int roster) { return kPaletteAccentFirst + roster; }
// Sprite sheets and cards leave the top quarter of every cell (at least one
// row below the outline) in the team range.
std::uint32_t CharacterPaletteEntry(int index, int team);

// The wave format of a sound asset.
Wave WaveFormatOf(const Asset& asset);

// Byte of the data chunk where a music asset goes on after its end: the loop
// start in bytes, truncated, plus its remainder by ten (as the game computes
// it).
std::uint32_t LoopByte(const Asset& asset);

}  // namespace hm::tools
