// The PNG writer: what it writes reads back through libpng as the same
// pixels, and a file it cannot write is reported and leaves nothing behind.
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <png.h>

#include "tools/client/png_file.h"

namespace {

std::string scratchPath(const char* name)
{
    return testing::TempDir() + name;
}

bool readPng(const std::string& path, RgbPicture* picture)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    picture->rgb.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}

bool exists(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr) {
        std::fclose(file);
    }
    return file != nullptr;
}

TEST(PngFile, ThePixelsReadBackAsTheyWereGiven)
{
    // Width 5 makes a row 15 bytes, no multiple of 4; every byte differs
    // from its neighbours, so a swapped channel or a shifted row shows.
    RgbPicture picture;
    picture.width = 5;
    picture.height = 3;
    for (int i = 0; i < picture.width * picture.height * 3; ++i) {
        picture.rgb.push_back(static_cast<unsigned char>(i * 17 + 3));
    }
    const std::string path = scratchPath("png_file_test_pixels.png");
    std::string why;
    ASSERT_TRUE(writePngFile(path, picture, &why)) << why;
    RgbPicture back;
    ASSERT_TRUE(readPng(path, &back));
    EXPECT_EQ(back.width, picture.width);
    EXPECT_EQ(back.height, picture.height);
    EXPECT_EQ(back.rgb, picture.rgb);
    std::remove(path.c_str());
}

TEST(PngFile, WhatCannotBeWrittenIsNamedAndLeavesNoFile)
{
    RgbPicture picture;
    picture.width = 2;
    picture.height = 2;
    picture.rgb.assign(12, 200);
    const struct {
        const char* what;
        std::string path;
        RgbPicture picture;
        const char* reason;
    } cases[] = {
        {"a folder that is not there", scratchPath("no_such_folder/picture.png"), picture,
         "No such file or directory"},
        {"a picture without pixels", scratchPath("png_file_test_empty.png"), RgbPicture(),
         "no pixels"},
    };
    for (const auto& row : cases) {
        std::string why;
        EXPECT_FALSE(writePngFile(row.path, row.picture, &why)) << row.what;
        EXPECT_NE(why.find(row.path), std::string::npos) << row.what << ": " << why;
        EXPECT_NE(why.find(row.reason), std::string::npos) << row.what << ": " << why;
        EXPECT_FALSE(exists(row.path)) << row.what;
    }
}

}  // namespace
