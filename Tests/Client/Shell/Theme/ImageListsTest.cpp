// The data module's image lists and their rebuilding for a display scale.
#include "Shell/KalmoraResources.h"

#include <gtest/gtest.h>

namespace {

QSize ListSize(const QList<QImage> &AList)
{
    return AList.isEmpty() ? QSize() : AList.first().size();
}

TEST(ImageLists, CreatedWithUnscaledCopies)
{
    TKalmoraGlobalResources r({});
    for (const auto &[working, original] :
         {std::pair{&r.imgToolBars, &r.imgToolBars16}, std::pair{&r.imgEditor, &r.imgEditor16},
          std::pair{&r.imgModules, &r.imgModules16}, std::pair{&r.imgSchedule, &r.imgSchedule16}}) {
        ASSERT_FALSE(working->isEmpty());
        EXPECT_EQ(ListSize(*working), QSize(16, 16));
        EXPECT_EQ(*working, *original);
    }
    // Indexes the screens name: the flag column's image 2 and the navigation buttons.
    EXPECT_GT(r.imgToolBars.size(), 112);
    EXPECT_NE(r.imgToolBars.at(101), r.imgToolBars.at(102));
    ASSERT_EQ(r.imgCheckBoxes.size(), 4);
    EXPECT_NE(r.imgCheckBoxes.at(2), r.imgCheckBoxes.at(0)); // a mark on the checked image
    EXPECT_NE(r.imgCheckBoxes.at(3), r.imgCheckBoxes.at(2)); // greyed when disabled
}

TEST(ImageLists, ResizeStartsFromTheOriginals)
{
    TKalmoraGlobalResources r({});
    r.ResizeImages(1.5);
    EXPECT_DOUBLE_EQ(r.ScaleFactor(), 1.5);
    for (const QList<QImage> *list : {&r.imgToolBars, &r.imgEditor, &r.imgModules, &r.imgSchedule}) {
        EXPECT_EQ(ListSize(*list), QSize(24, 24));
        for (const QImage &img : *list)
            EXPECT_EQ(img.size(), QSize(24, 24));
    }
    EXPECT_EQ(ListSize(r.imgToolBars16), QSize(16, 16));
    EXPECT_EQ(r.imgToolBars.size(), r.imgToolBars16.size());

    // The same scale again changes nothing.
    const QImage *before = r.imgToolBars.constData();
    r.ResizeImages(1.5);
    EXPECT_EQ(r.imgToolBars.constData(), before);

    // A new scale resamples the originals, not the 24-pixel pictures.
    r.ResizeImages(2.0);
    EXPECT_EQ(ListSize(r.imgEditor), QSize(32, 32));
    r.ResizeImages(1.0);
    EXPECT_EQ(r.imgSchedule, r.imgSchedule16);
    // The check marks keep their size: the boxes they sit in scale themselves.
    EXPECT_EQ(ListSize(r.imgCheckBoxes), QSize(13, 13));
}

TEST(ImageLists, APointerTakenBeforeARescaleSeesTheNewPictures)
{
    // Screens keep pointers to the lists they draw from; lists are drawn
    // when first read, and a read list is drawn again at once on a rescale.
    TKalmoraGlobalResources r({});
    const QList<QImage> *toolBars = &r.imgToolBars;
    ASSERT_FALSE(toolBars->isEmpty());
    r.ResizeImages(1.5);
    EXPECT_EQ(ListSize(*toolBars), QSize(24, 24));
    EXPECT_EQ(toolBars, &r.imgToolBars);
    // A list first read after the rescale comes at the new size.
    EXPECT_EQ(ListSize(r.imgNotes), QSize(24, 24));
    r.ResizeImages(1.0);
    EXPECT_EQ(ListSize(*toolBars), QSize(16, 16));
}

TEST(ImageLists, ScaleImageListNeverShrinks)
{
    QImage img(10, 20, QImage::Format_ARGB32);
    img.fill(Qt::red);
    const QList<QImage> source{img, img};
    QList<QImage> target{QImage(1, 1, QImage::Format_ARGB32)};
    TKalmoraGlobalResources::ScaleImageList(source, target, 1.0);
    EXPECT_EQ(target, source);
    TKalmoraGlobalResources::ScaleImageList(source, target, 0.5);
    ASSERT_EQ(target.size(), 2);
    EXPECT_EQ(target.at(1).size(), QSize(10, 20));
    TKalmoraGlobalResources::ScaleImageList(source, target, 1.25);
    EXPECT_EQ(target.at(0).size(), QSize(13, 25));
    EXPECT_TRUE(target.at(0).hasAlphaChannel());
    TKalmoraGlobalResources::ScaleImageList({}, target, 2.0);
    EXPECT_TRUE(target.isEmpty());
}

}
