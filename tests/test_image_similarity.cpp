// The measure that compares our renderings with other programs' renderings: its scaling,
// its scale of scores, and that on every reference picture it tells the drawing from the
// drawing mirrored or moved, which is what makes the tolerance mean anything.

#include "tests/support/ImageSimilarity.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace folianth::test;

namespace {

GreyImage Image(int width, int height, std::vector<std::uint8_t> pixels) {
    return GreyImage{width, height, std::move(pixels)};
}

} // namespace

TEST(ImageSimilarity, ResizingAveragesTheCoveredPartOfEachPixel) {
    // Three columns into two: the first new pixel covers one and a half old ones.
    EXPECT_EQ(Resized(Image(3, 1, {0, 255, 255}), 2, 1).pixels,
              (std::vector<std::uint8_t>{85, 255}));
    // Two by two into one: the plain mean, rows and columns alike.
    EXPECT_EQ(Resized(Image(2, 2, {0, 0, 255, 255}), 1, 1).pixels,
              (std::vector<std::uint8_t>{128}));
    // Enlarging repeats each pixel over the cells it covers.
    EXPECT_EQ(Resized(Image(2, 1, {0, 255}), 4, 1).pixels,
              (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST(ImageSimilarity, ScoresTheShareOfInkThatDiffers) {
    const GreyImage half = Image(2, 1, {0, 255});
    EXPECT_EQ(Compare(half, half).inkDifference, 0);
    // Ink where the other has none, and the other way round.
    EXPECT_EQ(Compare(Image(2, 1, {255, 0}), half).inkDifference, 100);
    // Mid grey over black: half the ink differs, whatever the white around it.
    const Similarity grey =
        Compare(Image(4, 1, {0, 255, 255, 255}), Image(4, 1, {128, 255, 255, 255}));
    EXPECT_NEAR(grey.inkDifference, 50.2, 0.1);
    EXPECT_NEAR(grey.meanDifference, 128 / 4.0, 1e-9);
    // A picture ours is drawn larger than is scaled to the reference's size first.
    EXPECT_EQ(Compare(Image(4, 2, {0, 0, 255, 255, 0, 0, 255, 255}), half).inkDifference, 0);
}

TEST(ImageSimilarity, EveryReferenceFailsMirroredOrMoved) {
    ScratchDir scratch;
    int references = 0;
    for (const auto& entry : std::filesystem::directory_iterator("tests/fixtures/metafiles")) {
        if (entry.path().extension() != ".png") continue;
        ++references;
        SCOPED_TRACE(entry.path().filename().string());
        const GreyImage reference = ReadGreyPicture(entry.path().string(), scratch);
        ASSERT_GT(reference.width, 100);
        EXPECT_EQ(Compare(reference, reference).inkDifference, 0);
        EXPECT_GT(Compare(Mirrored(reference), reference).inkDifference, 2 * kSameDrawingTolerance);
        EXPECT_GT(Compare(Shifted(reference, reference.width / 20, 0), reference).inkDifference,
                  2 * kSameDrawingTolerance);
        EXPECT_GT(Compare(Shifted(reference, 0, reference.height / 20), reference).inkDifference,
                  2 * kSameDrawingTolerance);
    }
    EXPECT_GE(references, 17);
}
