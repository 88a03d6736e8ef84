/*
 * Draws generated PNG pictures onto a white target and checks where the ink lands. Pictures from
 * memory are fitted into the plot area set by the current transform, while pictures from a file
 * ignore it, so the transform has to be set before each load from memory.
 */
#include <QBuffer>
#include <QFile>

#include "tormex_test.h"

using namespace tormex_test;

namespace {

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    // 96 pixels per inch, whatever the process's screen says.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The plot area (the model unit square) from (50, 20) to (350, 320).
void plotArea() {
    // A failing ASSERT in a helper returns from the helper only; the calling test goes on.
    ASSERT_EQ(MSSetXForm(errorObject(), 0, "LINEAR", "LINEAR", 50, 350, 20, 320, 0, 1, 1, 0), 1);
}

TEST(Pictures, FittedIntoThePlotAreaKeepingTheAspect) {
    // The smaller of the two scales wins and the rest is split evenly. For 400 x 200 in the 300 x
    // 300 area that is 0.75, giving 300 x 150 with its top at 20 + (300 - 150) / 2 = 95. The 100 x
    // 100 case shows that small pictures are enlarged.
    const struct {
        int width, height;
        QRect drawn;
    } cases[] = {{400, 200, QRect(50, 95, 300, 150)},
                 {200, 400, QRect(125, 20, 150, 300)},
                 {100, 100, QRect(50, 20, 300, 300)}};
    for (const auto& c : cases) {
        Target t(400, 400);
        plotArea();
        const QByteArray bytes = png(c.width, c.height);
        ASSERT_EQ(MSLoadPicture(errorObject(), bytes.constData(), int32_t(bytes.size())), 1);
        EXPECT_EQ(t.inkBounds(), c.drawn) << c.width << "x" << c.height;
    }
}

TEST(Pictures, NoPictureAndNoArea) {
    Target t(400, 400);
    plotArea();
    const char text[] = "not a picture at all";
    std::string out =
        messagesOf([&] { EXPECT_EQ(MSLoadPicture(errorObject(), text, int32_t(sizeof text)), 0); });
    EXPECT_NE(out.find("This Message channel is not a valid picture channel."), std::string::npos);
    // A plot area of no width draws nothing and says so.
    ASSERT_EQ(MSSetXForm(errorObject(), 0, "LINEAR", "LINEAR", 50, 50, 20, 320, 0, 1, 1, 0), 1);
    const QByteArray bytes = png(10, 10);
    out = messagesOf([&] {
        EXPECT_EQ(MSLoadPicture(errorObject(), bytes.constData(), int32_t(bytes.size())), 0);
    });
    EXPECT_NE(out.find("In MSLoadPicture. The picture or the plot area has no size."),
              std::string::npos)
        << out;
    EXPECT_EQ(t.inked(), 0);
}

TEST(Pictures, FileAtItsNaturalSizeAtTheOrigin) {
    const std::string file = scratch("picture.png");
    {
        // The inner block closes the file, which flushes it to disk before the load reads it.
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png(30, 20));
    }
    Target t(400, 400);
    plotArea();
    ASSERT_EQ(MSLoadPictureFile(errorObject(), file.c_str()), 1);
    // The plot area begins at (50, 20), yet the picture sits at (0, 0) unscaled.
    EXPECT_EQ(t.inkBounds(), QRect(0, 0, 30, 20));
    const std::string out =
        messagesOf([&] { EXPECT_EQ(MSLoadPictureFile(errorObject(), "/no/such/picture.png"), 0); });
    EXPECT_NE(out.find("Error in LoadPictureFile line 635"), std::string::npos) << out;
}

} // namespace
