// What the clients write: which extension makes which file, the script's
// picture and film lines, the proof of drawing chosen per mode, and a film's
// frames and times as giflib reads them back.

#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "tools/client/drawn_barrier.h"
#include "tools/client/film_recorder.h"
#include "tools/client/output_formats.h"
#include "tools/client/script_command.h"

namespace {

// Checks the output side of the clients without a viewer: paths and script lines are judged as
// text, a ViewerModel is turned into a way of proving its picture drawn, and small plain pictures
// are recorded into real GIF files. A recording runs from filmStart through filmBegin, where a
// starting picture matters, and one filmOffer per picture to filmFinish; only then can gifDelays()
// read the file. The film tests place their files with scratchPath(), which simply joins the two
// strings because TempDir() ends in a separator, and they use different names, so they do not
// disturb each other.
std::string scratchPath(const std::string& name)
{
    return testing::TempDir() + name;
}

// Only what follows the last dot of the file's own name counts. So a.png.txt is unknown, and so
// are dir.png/a, whose dot belongs to the folder, and png, which has no dot at all.
TEST(OutputFormats, TheExtensionChoosesInAnyCase)
{
    const struct {
        const char* path;
        OutputFormat format;
        OutputKind kind;
    } cases[] = {
        {"a.png", FormatPng, OutputPicture},
        {"slides/B.PNG", FormatPng, OutputPicture},
        {"f.gif", FormatGif, OutputFilm},
        {"f.Mp4", FormatMp4, OutputFilm},
        {"s.obj", FormatObj, OutputShape},
        {"s.ply", FormatPly, OutputShape},
        {"s.stl", FormatStl, OutputShape},
        {"s.glb", FormatGlb, OutputShape},
        {"a.jpg", FormatUnknown, OutputPicture},
        {"png", FormatUnknown, OutputPicture},
        {"dir.png/a", FormatUnknown, OutputPicture},
        {"a.png.txt", FormatUnknown, OutputPicture},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(outputFormatOf(row.path), row.format) << row.path;
        // One table answers both questions because each known format is paired with the kind it
        // belongs to: f.Mp4 has to fit a film. The unknown ones are paired with a picture, and
        // there the right-hand side becomes false.
        EXPECT_EQ(outputFits(row.kind, row.format), row.format != FormatUnknown) << row.path;
    }
    // Known formats under the wrong kind, which the table cannot show because its known pairs all
    // match.
    EXPECT_FALSE(outputFits(OutputPicture, FormatGif));
    EXPECT_FALSE(outputFits(OutputFilm, FormatPng));
    // The refusal repeats the path and names the extensions that would do; a path that fits gives
    // an empty text.
    EXPECT_EQ(outputProblem(OutputFilm, "f.avi"),
              "cannot write an animation to f.avi: an animation is written as a .gif or .mp4 "
              "file");
    EXPECT_EQ(outputProblem(OutputPicture, "a.png"), "");
}

// An fps of 0 stands for a line without --fps. It cannot be mistaken for a typed rate, since
// "--fps 0" is among the refused lines. "film end" has the same kind as a film that starts, with
// an empty path.
TEST(OutputLines, PictureAndFilmParseAndReadBack)
{
    const struct {
        const char* text;
        ScriptCommandKind kind;
        const char* path;
        int fps;
        const char* back;
    } good[] = {
        {"picture a.png", CommandPicture, "a.png", 0, "picture a.png"},
        {"picture \"my slides/a b.png\"", CommandPicture, "my slides/a b.png", 0,
         "picture \"my slides/a b.png\""},
        {"film twist.gif", CommandFilm, "twist.gif", 0, "film twist.gif"},
        {"film twist.mp4 --fps 25", CommandFilm, "twist.mp4", 25, "film twist.mp4 --fps 25"},
        {"film end", CommandFilm, "", 0, "film end"},
    };
    for (const auto& row : good) {
        ScriptCommand command;
        std::string why;
        ASSERT_TRUE(parseCommand(row.text, &command, &why)) << row.text << ": " << why;
        EXPECT_EQ(command.kind, row.kind) << row.text;
        EXPECT_EQ(command.path, row.path) << row.text;
        EXPECT_EQ(command.fps, row.fps) << row.text;
        // The quotes are no part of the stored path, so they have to be put back around "my
        // slides/a b.png"; without them the blank would split it into two words, and a second word
        // is refused.
        EXPECT_EQ(commandText(command), row.back) << row.text;
    }
    // A quote that is never closed gets the same answer as no file or two files, so the one
    // message has to explain all three.
    const struct {
        const char* text;
        const char* why;
    } bad[] = {
        {"picture", "picture takes one file (.png; \"in quotes\" with blanks in it)"},
        {"picture a.jpg", "picture writes a .png file, not a.jpg"},
        {"picture a.png b.png", "picture takes one file (.png; \"in quotes\" with blanks in it)"},
        {"picture \"a.png", "picture takes one file (.png; \"in quotes\" with blanks in it)"},
        {"film a.png", "film writes a .gif or .mp4 file, not a.png"},
        {"film a.gif --fps 0", "--fps takes 1 ... 100 frames a second"},
        {"film a.gif --fps 101", "--fps takes 1 ... 100 frames a second"},
        {"film a.gif fast", "film takes a file (.gif or .mp4) and --fps N or nothing, or end"},
        {"film end now", "film end takes nothing more"},
    };
    for (const auto& row : bad) {
        ScriptCommand command;
        std::string why;
        EXPECT_FALSE(parseCommand(row.text, &command, &why)) << row.text;
        EXPECT_EQ(why, row.why) << row.text;
    }
}

// The query is made from the selection: S, the point in two digits, the coordinate in one, so 5
// and 2 give S052, and 63 and 1 give S631. The mode alone does not settle the proof: the surface
// is proved by replies with point 5 selected, but with point 40 it has no query and rests on the
// kernel alone.
TEST(DrawnBarrier, EachModeHasItsProof)
{
    ViewerModel taper;
    ViewerModel bend;
    bend.mode = ModeBend;
    // Selected here so that the loop below can see whether sending the query twice leaves this
    // choice alone.
    bend.centreSelected = 1;
    ViewerModel twist;
    twist.mode = ModeTwist;
    ViewerModel surface;
    surface.mode = ModeSurface;
    surface.selPoint = 5;
    surface.selCoord = 2;
    ViewerModel lattice;
    lattice.mode = ModeFfd;
    lattice.selPoint = 63;
    lattice.selCoord = 1;
    // Copied once the point and coordinate are set, so it differs from `surface` only in its
    // point, which lies outside the net's 0 ... 15.
    ViewerModel outside = surface;
    outside.selPoint = 40;
    ViewerModel nine;
    nine.mode = 9;
    ViewerModel unknown;
    // All else is as in `taper`, so the different proof comes from this flag alone.
    unknown.known = false;
    const struct {
        const char* what;
        ViewerModel model;
        DrawnProof proof;
        const char* query;
    } cases[] = {
        {"taper", taper, ProofByReplies, "S000"},
        {"bend, centre selected", bend, ProofByReplies, "S000"},
        {"twist", twist, ProofByKernelCount, "S000"},
        {"surface", surface, ProofByReplies, "S052"},
        {"ffd", lattice, ProofByReplies, "S631"},
        {"surface, a point outside the net", outside, ProofByKernelAlone, ""},
        {"mode 9", nine, ProofByKernelCount, "S000"},
        {"after raw", unknown, ProofByKernelAlone, ""},
    };
    for (const auto& row : cases) {
        const DrawnBarrier barrier = drawnBarrier(row.model);
        EXPECT_EQ(barrier.proof, row.proof) << row.what;
        EXPECT_EQ(barrier.query, row.query) << row.what;
        // Sent twice, the query leaves the state as it was.
        ViewerModel twice = row.model;
        // An empty query stands for no message, so nothing is followed; the copy stays untouched
        // and the three checks hold at once.
        if (!barrier.query.empty()) {
            followMessage(&twice, barrier.query);
            followMessage(&twice, barrier.query);
        }
        EXPECT_EQ(twice.centreSelected, row.model.centreSelected) << row.what;
        EXPECT_EQ(twice.selPoint, row.model.selPoint) << row.what;
        EXPECT_EQ(twice.selCoord, row.model.selCoord) << row.what;
    }
}

// One grey over 8 by 6 pixels, 144 bytes in all. Two pictures of the same grey are equal byte for
// byte and two of different greys differ in each byte, so a single number decides whether an offer
// is a repeat or a change.
RgbPicture plain(unsigned char grey)
{
    RgbPicture picture;
    picture.width = 8;
    picture.height = 6;
    picture.rgb.assign(8 * 6 * 3, grey);
    return picture;
}

// The delay of each frame of a GIF file, in hundredths of a second.
std::vector<int> gifDelays(const std::string& path)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    std::vector<int> delays;
    // The null test comes first, so DGifSlurp is not called without an open file. Slurping loads
    // the images and their extension blocks, which the loop below depends on. ADD_FAILURE is used
    // because the fatal checks return no value and so do not compile in a function that returns a
    // vector; the empty list then fails the caller's comparison as well.
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << path << " does not read back";
        return delays;
    }
    for (int image = 0; image < gif->ImageCount; ++image) {
        GraphicsControlBlock control;
        // A frame's delay is not part of its image but of the graphics control block stored with
        // it, which this call unpacks.
        DGifSavedExtensionToGCB(gif, image, &control);
        delays.push_back(control.DelayTime);
    }
    // Closing frees the slurped images too, so the delays have to be copied out by now.
    DGifCloseFile(gif, &error);
    return delays;
}

// Frames start when the picture changes, at 100, 400 and 1000 ms. The first lasts 400 - 100 = 300
// ms, 30 hundredths, and the second 600 ms; the repeats at 150 and 420 neither add a frame nor cut
// one short. The film ends at 1200, only 200 ms after the last change, so the last frame is
// stretched to 100 hundredths.
TEST(FilmRecorder, EachChangeIsOneFrameLastingUntilTheNext)
{
    const std::string path = scratchPath("film_recorder_test.gif");
    FilmRecorder film;
    std::string why;
    ASSERT_TRUE(filmStart(&film, path, 0, &why)) << why;
    // Gives the first offer something to be compared with. Without this call, as in
    // ARateGivesEveryFrameItsTime, the first offer becomes a frame itself.
    filmBegin(&film, plain(10));
    bool added = false;
    // The start again is no frame; each new picture is, a repeat is not.
    const struct {
        unsigned char grey;
        double atMs;
        bool added;
    } offers[] = {{10, 0, false},  {20, 100, true},  {20, 150, false},
                  {30, 400, true}, {30, 420, false}, {40, 1000, true}};
    for (const auto& offer : offers) {
        // The return value tells only of failure. A repeat is a success too, and `added` says
        // whether a frame was taken.
        ASSERT_TRUE(filmOffer(&film, plain(offer.grey), offer.atMs, &added, &why)) << why;
        EXPECT_EQ(added, offer.added) << offer.atMs;
    }
    EXPECT_EQ(film.frames, 3);
    ASSERT_TRUE(filmFinish(&film, 1200, &why)) << why;
    // 300 ms, 600 ms, and the last a second at least.
    EXPECT_EQ(gifDelays(path), (std::vector<int>{30, 60, 100}));
    std::remove(path.c_str());
}

// At 20 frames a second each frame lasts 100 / 20 = 5 hundredths. The offers come at 7, 14, 21 and
// 28 ms and the film ends at 40, but with a rate given those times set no delay, and the last
// frame is not stretched to a second.
TEST(FilmRecorder, ARateGivesEveryFrameItsTime)
{
    const std::string path = scratchPath("film_recorder_rate.gif");
    FilmRecorder film;
    std::string why;
    ASSERT_TRUE(filmStart(&film, path, 20, &why)) << why;
    bool added = false;
    // Four different greys, so no offer is dropped as a repeat.
    for (unsigned char grey = 1; grey <= 4; ++grey)
        ASSERT_TRUE(filmOffer(&film, plain(grey), grey * 7.0, &added, &why)) << why;
    ASSERT_TRUE(filmFinish(&film, 40, &why)) << why;
    EXPECT_EQ(gifDelays(path), (std::vector<int>{5, 5, 5, 5}));
    std::remove(path.c_str());
}

// Each row has one thing wrong, in turn the folder, the extension and the rate, and filmStart
// itself has to refuse it, before any picture is offered.
TEST(FilmRecorder, WhatCannotBeMadeIsRefusedAtTheStartAndLeavesNothing)
{
    const struct {
        std::string path;
        int fps;
        const char* why;
    } cases[] = {
        {scratchPath("no_such_folder/f.gif"), 0, "No such file or directory"},
        {scratchPath("f.avi"), 0, "an animation is written as a .gif or .mp4 file"},
        {scratchPath("f.gif"), 101, "1 ... 100 frames a second"},
    };
    for (const auto& row : cases) {
        FilmRecorder film;
        std::string why;
        EXPECT_FALSE(filmStart(&film, row.path, row.fps, &why)) << row.path;
        EXPECT_NE(why.find(row.why), std::string::npos) << why;
        // Opening for reading creates nothing, so null shows that no file is there. This tells
        // most in the last row, where the path would do and only the rate is refused.
        EXPECT_EQ(std::fopen(row.path.c_str(), "rb"), nullptr) << row.path;
    }
    // A film with no change writes nothing.
    const std::string empty = scratchPath("film_recorder_empty.gif");
    FilmRecorder film;
    std::string why;
    ASSERT_TRUE(filmStart(&film, empty, 0, &why)) << why;
    // The one picture offered later equals this one, so the film reaches its end without a frame.
    filmBegin(&film, plain(5));
    bool added = false;
    ASSERT_TRUE(filmOffer(&film, plain(5), 10, &added, &why));
    // A start that worked promises no film: with nothing recorded the finish fails and says why.
    EXPECT_FALSE(filmFinish(&film, 20, &why));
    EXPECT_NE(why.find("no frame was taken"), std::string::npos) << why;
    EXPECT_EQ(std::fopen(empty.c_str(), "rb"), nullptr);
}

}  // namespace
