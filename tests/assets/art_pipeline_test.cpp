// The art pipeline end to end: the real generator run on small manifests of our own, with a
// template folder and an override folder made for each case. What a picture shows, how its
// alpha is stored, what a rebuild redraws, and the messages of a broken picture.
//
// Sections: fixture · layers and colours · crops, groups and lists · rebuilds, overrides and
// densities · broken pictures
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/generator.h"

namespace fs = std::filesystem;

namespace {

// [SECTION] fixture

struct Pixels {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    // The rectangle is half open: x1 and y1 are not counted, so (10, 0, 20, 10) covers 100 pixels.
    // Faint pixels count too, as any alpha above zero is enough.
    int opaqueIn(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y)[3] > 0;
        return n;
    }
    // Rows lie top to bottom with four bytes a pixel, so (20, 10) in a picture 40 wide starts at
    // byte (10 * 40 + 20) * 4 = 1680. The coordinates must lie inside the picture. The channels
    // come back as int so that a failed comparison prints numbers instead of characters.
    std::array<int, 4> at(int x, int y) const {
        const unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

class ArtPipeline : public ::testing::Test {
protected:
    // The process id and the test name together keep tests apart when several processes run at
    // once. Clearing the folder first matters because a picture left by an aborted run could pass
    // for a fresh one.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("art_pipeline_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "templates");
        fs::create_directories(dir_ / "override");
        fs::create_directories(dir_ / "pack");
        // Half-transparent pure red, and a square whose colour is a template parameter.
        write("templates/half.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
              "<rect width='10' height='10' fill='#ff0000' fill-opacity='0.5'/></svg>");
        write("templates/square.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
              "<rect x='0' y='0' width='5' height='10' fill='#00ff00' class='main'/></svg>");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Replaces a file of the same name. The temporary stream closes at the end of the statement,
    // so the text is on disk before the generator starts.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    // Runs the generator; returns its exit code and keeps what it printed.
    int generate(const std::string& manifest) {
        write("manifest.txt", manifest);
        return run((dir_ / "manifest.txt").string() + " " + (dir_ / "pack").string() + " " +
                   DUSKFELL_PACK_FONT + " --emoji " + DUSKFELL_EMOJI_ICONS + " --templates " +
                   (dir_ / "templates").string() + " --override " + (dir_ / "override").string());
    }

    // The generator's colour check on a manifest file and a template folder.
    int checkColours(const std::string& manifest, const std::string& templates) {
        return run(manifest + " --check-colours --emoji " + DUSKFELL_EMOJI_ICONS + " --templates " +
                   templates);
    }

    int run(const std::string& arguments) {
        std::string cmd = std::string(DUSKFELL_ASSET_GEN) + " " + arguments + " 2>&1";
        output_.clear();
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return -1;
        char buf[512];
        while (fgets(buf, sizeof buf, p)) output_ += buf;
        int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Asks stb_image for four channels whatever the file holds, so at can count on RGBA. A picture
    // that cannot be read gives an empty rgba, and the pixel reads need a picture that loaded.
    Pixels load(const std::string& name) {
        Pixels px;
        int n = 0;
        unsigned char* d = stbi_load((dir_ / "pack" / name).string().c_str(), &px.w, &px.h, &n, 4);
        if (d) {
            px.rgba.assign(d, d + static_cast<size_t>(px.w) * px.h * 4);
            stbi_image_free(d);
        }
        return px;
    }

    std::string bytes(const std::string& name) {
        std::ifstream in(dir_ / "pack" / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path dir_;
    std::string output_;
};

// [SECTION] layers and colours

TEST_F(ArtPipeline, LayersAreDrawnAtTheirSizeWithStraightAlpha) {
    // Half of 255 rounds to the alpha of 128 expected below. In B.png the square template paints
    // the left five of its ten units, which become columns 0 to 9 of 20. The icon's box is x, y,
    // width and height as fractions of the picture: .5,0,.5,.5 is the 10 by 10 area at the top
    // right, and the area under it stays empty.
    ASSERT_EQ(generate("A.png | picture | 40 | 20 | test\n"
                       "  > tpl:half fit=stretch\n"
                       "B.png | picture | 20 | 20 | test\n"
                       "  > tpl:square main=#0000ff\n"
                       "  > icon:gear box=.5,0,.5,.5\n"),
              0)
        << output_;
    Pixels a = load("A.png");
    ASSERT_EQ(a.w, 40);
    ASSERT_EQ(a.h, 20);
    // Straight alpha: the colour stays full red at half coverage (premultiplied would be 128).
    EXPECT_EQ(a.at(20, 10), (std::array<int, 4>{255, 0, 0, 128}));
    Pixels b = load("B.png");
    EXPECT_EQ(b.at(2, 10), (std::array<int, 4>{0, 0, 255, 255}))
        << "the parameter paints class main";
    EXPECT_EQ(b.opaqueIn(10, 10, 20, 20), 0) << "transparent where no layer draws";
    EXPECT_GT(b.opaqueIn(10, 0, 20, 10), 30) << "the icon lies in its box";
}

TEST_F(ArtPipeline, ColourParametersWinOverTheStyleAnEditorWrites) {
    // Inkscape writes style= on the shapes it touches; a class rule alone would lose to it.
    write("templates/edited.svg",
          "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
          "<rect width='10' height='5' class='main' style='fill:#00ff00;stroke:none'/>"
          "<rect y='5' width='10' height='5' class='main-dk' style='fill:#00ff00'/></svg>");
    ASSERT_EQ(generate("A.png | picture | 10 | 10 | test\n  > tpl:edited main=#0000ff\n"), 0)
        << output_;
    Pixels a = load("A.png");
    EXPECT_EQ(a.at(5, 2), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(a.at(5, 7)[1], 0) << "the darker shade of the parameter, not the editor's green";
}

TEST_F(ArtPipeline, EveryColourParameterMustChangeItsPicture) {
    // "accent" paints only a group that stays hidden: a series in it would be ten copies.
    write("templates/hidden.svg",
          "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
          "<rect width='5' height='10' class='main'/>"
          "<g id='extra' display='none'><rect x='5' width='5' height='10' class='accent'/></g>"
          "</svg>");
    write("manifest.txt",
          "A_%d.png | picture | 10 | 10 | test | ranges=1-2\n"
          "  > tpl:hidden main=#ff0000 accent=#0000ff\n"
          "B_%d.png | picture | 10 | 10 | test | ranges=1-2\n"
          "  > ({1}=2) tpl:hidden main=#ff0000 accent=#0000ff show=extra\n");
    EXPECT_EQ(checkColours((dir_ / "manifest.txt").string(), (dir_ / "templates").string()), 1);
    EXPECT_NE(output_.find("line 2: A_1.png: the colour 'accent' changes no pixel"),
              std::string::npos)
        << output_;
    EXPECT_EQ(output_.find("'main'"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("B_"), std::string::npos)
        << "one member that shows the group is enough\n"
        << output_;

    // And the game's own pack: every colour of every series is seen.
    EXPECT_EQ(checkColours(DUSKFELL_ASSET_MANIFEST, DUSKFELL_ASSET_TEMPLATES), 0) << output_;
}

// [SECTION] crops, groups and lists

TEST_F(ArtPipeline, ACropShowsOnlyItsPartOfTheSource) {
    // Green on the left, blue on the right; the crop takes the green half only.
    write("templates/halves.svg",
          "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
          "<rect width='5' height='10' fill='#00ff00'/>"
          "<rect x='5' width='5' height='10' fill='#0000ff'/></svg>");
    // The cropped part is 5 by 10 units. Scaled to the picture's height of 20 without distortion
    // it is 10 wide, and centred in 40 it covers columns 15 to 24. The empty areas checked below
    // stop one column short of it on both sides.
    ASSERT_EQ(generate("C.png | picture | 40 | 20 | test\n"
                       "  > tpl:halves crop=0,0,.5,1\n"),
              0)
        << output_;
    Pixels c = load("C.png");
    EXPECT_EQ(c.at(20, 10), (std::array<int, 4>{0, 255, 0, 255})) << "the part fills the box";
    EXPECT_EQ(c.opaqueIn(0, 0, 14, 20), 0) << "nothing of the source left of the part";
    EXPECT_EQ(c.opaqueIn(26, 0, 40, 20), 0) << "nothing of the blue half right of it";
}

TEST_F(ArtPipeline, OnlyDrawsItsGroupsWhereTheyLieInTheWhole) {
    // A face: skin everywhere, and inside a moved group a hidden closed eye beside the open
    // one; the eye's patch is a shape used from the defs.
    write("templates/face.svg",
          "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
          "viewBox='0 0 20 10'><defs><rect id='patch' width='4' height='4'/></defs>"
          "<rect width='20' height='10' fill='#ffcc99'/>"
          "<g id='parts' transform='translate(10 0)'>"
          "<rect id='open' x='2' y='2' width='4' height='4' fill='#0000ff'/>"
          "<g id='closed' display='none'><use xlink:href='#patch' x='2' y='2' fill='#ff0000'/></g>"
          "</g></svg>");
    ASSERT_EQ(generate("Face.png | picture | 20 | 10 | test\n  > tpl:face\n"
                       "Closed.png | picture | 20 | 10 | test\n  > tpl:face only=closed\n"),
              0)
        << output_;
    Pixels face = load("Face.png"), closed = load("Closed.png");
    EXPECT_EQ(face.at(13, 4), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(closed.at(13, 4), (std::array<int, 4>{255, 0, 0, 255}))
        << "the hidden group, at its place over the open eye";
    EXPECT_EQ(closed.opaqueIn(0, 0, 20, 10), 16) << "and nothing else";

    EXPECT_NE(generate("A.png | picture | 20 | 10 | test\n  > tpl:face only=shut\n"), 0);
    EXPECT_NE(output_.find("template 'face' has no group with the id 'shut'"), std::string::npos)
        << output_;
}

TEST_F(ArtPipeline, APartIsCutFromItsWholeAndARefSeesTheWhole) {
    // Green on the left, blue on the right of a 20 x 10 whole; the part is its right half's
    // lower half, and a ref: to the part draws the whole again.
    write("templates/halves.svg",
          "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 20 10'>"
          "<rect width='10' height='10' fill='#00ff00'/>"
          "<rect x='10' width='10' height='10' fill='#0000ff'/></svg>");
    ASSERT_EQ(generate("P.png | picture | 10 | 5 | test | part=10,5,20,10\n"
                       "  > tpl:halves\n"
                       "R.png | picture | 20 | 10 | test\n"
                       "  > ref:P.png\n"),
              0)
        << output_;
    Pixels p = load("P.png"), r = load("R.png");
    ASSERT_EQ(p.w, 10);
    ASSERT_EQ(p.h, 5);
    EXPECT_EQ(p.at(0, 0), (std::array<int, 4>{0, 0, 255, 255})) << "only the blue half";
    EXPECT_EQ(p.opaqueIn(0, 0, 10, 5), 50);
    EXPECT_EQ(r.at(15, 7), (std::array<int, 4>{0, 0, 255, 255})) << "the part where it lies";
    EXPECT_EQ(r.opaqueIn(0, 0, 20, 5), 0) << "nothing of the whole but the part";
    EXPECT_EQ(r.opaqueIn(0, 0, 10, 10), 0);

    EXPECT_NE(generate("P.png | picture | 10 | 5 | test | part=15,5,20,10\n  > tpl:halves\n"), 0);
    EXPECT_NE(output_.find("does not hold the picture's 10 x 5 pixels"), std::string::npos)
        << output_;
}

TEST_F(ArtPipeline, FieldsListsAndConditionsChooseEachFilesLayers) {
    // The field {1} takes the values 1 to 3, and as a list index it counts from 1: red, blue, then
    // red again. The box is twice the picture's width, so the template's painted left half covers
    // all ten columns. For C_3 a white square is drawn over columns 0 to 4, which is why column 1
    // is white there while column 5 keeps the list colour.
    ASSERT_EQ(generate("@list colours #ff0000 #0000ff\n"
                       "C_%d.png | picture | 10 | 10 | test | ranges=1-3\n"
                       "  > (1 = 1) tpl:square main=colours[{1}] box=0,0,2,1 fit=stretch\n"
                       "  > ({1} = 3) tpl:square main=#ffffff fit=stretch\n"),
              0)
        << output_;
    EXPECT_EQ(load("C_1.png").at(5, 5), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(load("C_2.png").at(5, 5), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(load("C_3.png").at(5, 5), (std::array<int, 4>{255, 0, 0, 255})) << "lists wrap round";
    EXPECT_EQ(load("C_3.png").at(1, 5), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(load("C_2.png").at(1, 5), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST_F(ArtPipeline, ThumbnailsFromTheWornPictureAndFlipsMirror) {
    ASSERT_EQ(generate("Worn.png | picture | 40 | 40 | test\n"
                       "  > tpl:square main=#ff0000 box=.5,.5,.25,.25\n"
                       "Thumb.png | picture | 10 | 10 | test\n"
                       "  > ref:Worn.png trim fit=stretch\n"
                       "Flip.png | picture | 10 | 10 | test\n"
                       "  > tpl:square main=#00ff00 flip=h\n"),
              0)
        << output_;
    // The trimmed worn item fills the thumbnail: its red half lies across the whole width.
    EXPECT_EQ(load("Thumb.png").at(5, 5), (std::array<int, 4>{255, 0, 0, 255}));
    // Unflipped, the template paints columns 0 to 4, so column 2 would be the opaque one and
    // column 8 the empty one.
    Pixels f = load("Flip.png");
    EXPECT_EQ(f.at(2, 5)[3], 0) << "mirrored: the left half is empty";
    EXPECT_EQ(f.at(8, 5)[3], 255);

    // A template with a group opacity, mirrored and turned, still draws (librsvg alone cannot
    // size such a group under a mirroring transform).
    write("templates/faded.svg",
          "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><g opacity='0.5'>"
          "<rect width='5' height='10' fill='#ff0000'/></g></svg>");
    ASSERT_EQ(generate("Turned.png | picture | 20 | 20 | test\n  > tpl:faded flip=h rot=30\n"), 0)
        << output_;
    // Half the template is painted, about 200 of the 400 pixels before turning. The low bound
    // leaves room for what the rotation moves out of the picture.
    EXPECT_GT(load("Turned.png").opaqueIn(0, 0, 20, 20), 40);
}

// [SECTION] rebuilds, overrides and densities

TEST_F(ArtPipeline, RebuildsRedrawOnlyWhatChangedAndOverridesWin) {
    const std::string manifest =
        "A.png | picture | 8 | 8 | test\n  > tpl:half\n"
        "B.png | picture | 8 | 8 | test\n  > tpl:square\n";
    ASSERT_EQ(generate(manifest), 0) << output_;
    std::string first = bytes("A.png");
    EXPECT_NE(output_.find("4 drawn"), std::string::npos) << output_ << "(each at two densities)";
    ASSERT_EQ(generate(manifest), 0) << output_;
    EXPECT_NE(output_.find("0 drawn"), std::string::npos) << output_;

    // A changed template redraws the pictures drawn from it, and the same bytes come again.
    write("templates/square.svg",
          "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
          "<rect width='10' height='10' fill='#123456'/></svg>");
    ASSERT_EQ(generate(manifest), 0) << output_;
    EXPECT_NE(output_.find("2 drawn"), std::string::npos) << output_;
    fs::remove(dir_ / "pack" / "A.png");
    ASSERT_EQ(generate(manifest), 0) << output_;
    EXPECT_EQ(bytes("A.png"), first) << "the pack is the same bytes every run";

    fs::copy_file(dir_ / "pack" / "B.png", dir_ / "override" / "A.png");
    ASSERT_EQ(generate(manifest), 0) << output_;
    EXPECT_EQ(bytes("A.png"), bytes("B.png")) << "a file in the override folder wins";
    EXPECT_FALSE(fs::exists(dir_ / "pack" / "2x" / "A.png"))
        << "no denser drawing of the picture it replaced is left to win over it";
    EXPECT_TRUE(fs::exists(dir_ / "pack" / "2x" / "B.png"));
}

TEST_F(ArtPipeline, EveryPictureIsDrawnAgainAtTwiceItsPixels) {
    ASSERT_EQ(generate("A.png | picture | 40 | 20 | test\n"
                       "  > tpl:square main=#0000ff fit=stretch\n"
                       "Worn.png | picture | 40 | 40 | test\n"
                       "  > tpl:square main=#ff0000 box=.5,.5,.25,.25\n"
                       "Thumb.png | picture | 10 | 10 | test\n"
                       "  > ref:Worn.png trim fit=stretch\n"
                       "Big.png | picture | 10 | 10 | test | shown=3\n"
                       "  > tpl:square\n"
                       "Full.png | picture | 40 | 40 | test\n"
                       "  > tpl:square fit=stretch\n"
                       "Piece.png | picture | 20 | 20 | piece | from=Full.png at=100,100 "
                       "slot=97,100\n"),
              0)
        << output_;
    Pixels a = load("A.png"), dense = load("2x/A.png");
    ASSERT_EQ(dense.w, 80);
    ASSERT_EQ(dense.h, 40);
    EXPECT_EQ(a.at(18, 10), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(dense.at(37, 20), (std::array<int, 4>{0, 0, 255, 255})) << "the same picture";
    EXPECT_EQ(dense.at(43, 20)[3], 0);
    // A thumbnail is drawn from the worn picture's denser drawing, filling its own.
    EXPECT_EQ(load("2x/Thumb.png").at(10, 10), (std::array<int, 4>{255, 0, 0, 255}));
    // A picture the scene shows at three times its size is drawn at six times its pixels.
    EXPECT_EQ(load("2x/Big.png").w, 60);
    // A piece is cut at the same design points from its picture's denser drawing: green up
    // to its 13th point, from the crop's 7th point to the picture's green half's end at 20,
    // then its white rim and soft shadow (4 points at most), then nothing.
    Pixels piece = load("Piece.png"), densePiece = load("2x/Piece.png");
    ASSERT_EQ(densePiece.w, 40);
    EXPECT_EQ(piece.at(8, 10), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(piece.at(18, 10)[3], 0);
    EXPECT_EQ(densePiece.at(16, 20), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(densePiece.at(36, 20)[3], 0);
    // The expanded manifest keeps the design sizes the game measures the denser pictures by.
    std::string tsv = bytes("manifest.tsv");
    EXPECT_NE(tsv.find("Big.png\tpicture\t10\t10"), std::string::npos) << tsv;
}

// [SECTION] broken pictures

TEST_F(ArtPipeline, BrokenPicturesStopTheBuildNamingWhatIsWrong) {
    struct Case {
        const char* manifest;
        const char* message;
    };
    const Case cases[] = {
        {"A.png | picture | 8 | 8 | test\n  > icon:no-such-icon\n", "no icon 'no-such-icon'"},
        {"A.png | picture | 8 | 8 | test\n  > tpl:missing\n", "no template 'missing'"},
        {"A.png | picture | 8 | 8 | test\n  > tpl:square box=1,2\n", "box=1,2"},
        {"A.png | picture | 8 | 8 | test\n  > tpl:square fit=wide\n", "fit=wide"},
        {"A.png | picture | 8 | 8 | test\n  > paint:square\n", "unknown art source 'paint'"},
        {"A.png | picture | 8 | 8 | test\n  > tpl:../square\n", "stays inside its folder"},
        {"A.png | picture | 8 | 8 | test\n  > ref:B.png\n", "ref:B.png names no other picture"},
        {"  > tpl:square\nA.png | picture | 8 | 8 | test\n", "belongs under an entry"},
        {"A_%d.png | picture | 8 | 8 | test | ranges=1-2\n  > tpl:square main=none[{1}]\n",
         "names no @list word"},
        {"A.png | picture | 8 | 8 | test\n  > tpl:square main={2}\n", "must name a field"},
        {"A.png | picture | 8 | 8 | test\n  > (x ~ 1) tpl:square\n", "compares two whole numbers"},
        {"A.png | picture | 8 | 8 | test\n  > tpl:square trim=#fff\n",
         "'trim' is a word of its own"},
        // Words the source does not know, named with the art line they stand on.
        {"A.png | picture | 8 | 8 | test\n  > tpl:square mian=#ff0000\n",
         "manifest.txt:1: A.png: 'mian=#ff0000': template 'square' has no colour 'mian'"},
        {"A.png | picture | 8 | 8 | test\n  > tpl:square\n  > tpl:square hide=sqaure\n",
         "template 'square' has no group with the id 'sqaure' (art line 3)"},
        {"A.png | picture | 8 | 8 | test\n  > tpl:square size=3\n",
         "template 'square' has no parameter '${size}'"},
        {"A.png | picture | 8 | 8 | test\n  > icon:gear main=#ff0000\n",
         "icon 'gear' takes no parameters"},
        {"A.png | picture | 8 | 8 | test\n  > icon:gear boxx=0,0,1,1\n",
         "'boxx=0,0,1,1' is no layer word"},
        {"A.png | picture | 8 | 8 | test\n  > tpl:square\nB.png | picture | 8 | 8 | test\n"
         "  > ref:A.png sat=.5\n",
         "'sat=' recolours drawings: a ref: layer (A.png)"},
    };
    write("templates/broken.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect</svg>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        EXPECT_NE(generate(c.manifest), 0);
        EXPECT_NE(output_.find(c.message), std::string::npos) << output_;
    }
    EXPECT_NE(generate("A.png | picture | 8 | 8 | test\n  > tpl:broken\n"), 0);
    EXPECT_NE(output_.find("template 'broken'"), std::string::npos) << output_;
    write("templates/param.svg",
          "<svg xmlns='http://www.w3.org/2000/svg'><text>${word}</text></svg>");
    EXPECT_NE(generate("A.png | picture | 8 | 8 | test\n  > tpl:param\n"), 0);
    EXPECT_NE(output_.find("needs the parameter 'word'"), std::string::npos) << output_;
}

}  // namespace
