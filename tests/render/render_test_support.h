#pragma once
// Reading a recorded call list back as primitive batches and points.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scene/scene_state.h"
#include "tests/render/gl_recorder.h"

inline bool operator==(const Point3& a, const Point3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const Point3& a, const Point3& b)
{
    return !(a == b);
}
inline std::ostream& operator<<(std::ostream& out, const Point3& p)
{
    return out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

// The calls between one glBegin and its glEnd.
struct Batch {
    double mode;
    std::vector<GlCall> calls;
    std::vector<std::string> names;
    std::vector<Point3> vertices;
    std::vector<Point3> normals;
};

inline Point3 pointOf(const GlCall& call)
{
    return Point3{static_cast<float>(call.args.at(0)), static_cast<float>(call.args.at(1)),
                  static_cast<float>(call.args.at(2))};
}

inline GlCall vertexCall(const Point3& p)
{
    return glCall("glVertex3f", {p.x, p.y, p.z});
}
inline GlCall colourCall(float r, float g, float b)
{
    return glCall("glColor3f", {r, g, b});
}

// Splits a record into its batches. With allowOutside false, any call outside
// a batch fails the test; a nested or unclosed batch always does.
inline std::vector<Batch> batchesOf(const std::vector<GlCall>& calls, bool allowOutside = false)
{
    std::vector<Batch> batches;
    bool open = false;
    for (const GlCall& call : calls) {
        if (call.name == "glBegin") {
            EXPECT_FALSE(open) << "glBegin inside a batch";
            batches.push_back(Batch{call.args.at(0), {}, {}, {}, {}});
            open = true;
        } else if (call.name == "glEnd") {
            EXPECT_TRUE(open) << "glEnd without glBegin";
            open = false;
        } else if (!open) {
            EXPECT_TRUE(allowOutside) << call << " outside any batch";
        } else {
            Batch& batch = batches.back();
            batch.calls.push_back(call);
            batch.names.push_back(call.name);
            if (call.name == "glVertex3f") {
                batch.vertices.push_back(pointOf(call));
            } else if (call.name == "glNormal3f") {
                batch.normals.push_back(pointOf(call));
            }
        }
    }
    EXPECT_FALSE(open) << "the last batch is not closed";
    return batches;
}
