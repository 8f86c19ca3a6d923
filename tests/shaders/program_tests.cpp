// The real fragment shader: each vertex shader links with it with all its
// uniforms active, and it lights both faces from the fixed-function state.
#include <cmath>
#include <string>

#include "test_support.h"

namespace {

GLuint realProgram(const char* vertexFile, std::string* log)
{
    std::string fragment = readTextOf(shaderPath("fragment.frag"));
    if (fragment.empty()) {
        *log += "cannot read " + shaderPath("fragment.frag");
        return 0;
    }
    return buildProgram(vertexFile, fragment, log);
}

// The light, material and light model the viewer sets up once at start.
void setViewerLighting()
{
    const GLfloat grey[] = {0.8f, 0.8f, 0.8f, 1.0f};
    const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat shininess = 100.0f;
    const GLfloat lightAmbient[] = {0.1f, 0.1f, 0.1f, 1.0f};
    const GLfloat lightPosition[] = {1.0f, 1.0f, 1.0f, 0.0f};
    const GLfloat red[] = {1.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat modelAmbient[] = {0.3f, 0.1f, 0.1f, 1.0f};
    const GLfloat twoSided = 1.0f;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, grey);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, &shininess);
    glLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, red);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, modelAmbient);
    glLightModelfv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    glDisable(GL_LIGHTING);
}

// Blinn-Phong of that state for a unit normal n facing the viewer's side,
// seen from the origin at eye position p.
Vec3 expectedColour(Vec3 n, Vec3 p)
{
    Vec3 l = normalized({1.0, 1.0, 1.0});
    Vec3 v = normalized(scale(p, -1.0));
    double m = 0.8;
    Vec3 colour{m * 0.3 + m * 0.1, m * 0.1 + m * 0.1, m * 0.1 + m * 0.1};
    double diffuse = dot(n, l);
    if (diffuse > 0.0) {
        colour.x += m * diffuse;
        double specular = std::pow(std::fmax(dot(n, normalized(add(l, v))), 0.0), 100.0);
        colour = add(colour, {specular, specular, specular});
    }
    return colour;
}

}  // namespace

TEST(ShaderFiles, LinkWithTheRealFragmentShaderWithUniformsActive)
{
    for (const VertexShaderFile& file : VertexShaderFiles) {
        SCOPED_TRACE(file.file);
        std::string log;
        GLuint program = realProgram(file.file, &log);
        ASSERT_NE(program, 0u) << log;
        for (const char* name : file.uniforms) {
            if (!name)
                continue;
            EXPECT_NE(glGetUniformLocation(program, name), -1) << name << " not active";
        }
    }
}

// A triangle drawn with the taper program at rest, so the normal given is
// the normal lit: front faces with their normal, back faces with it
// reversed, ambient only where the lit side faces away from the light, and
// the full highlight where the normal is the half vector.
TEST(FragmentShader, LightsBothFacesFromTheFixedFunctionState)
{
    std::string log;
    GLuint program = realProgram("barrtaper.vert", &log);
    ASSERT_NE(program, 0u) << log;
    setViewerLighting();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-ProbeExtent, ProbeExtent, -ProbeExtent, ProbeExtent, -ProbeExtent, ProbeExtent);
    glMatrixMode(GL_MODELVIEW);
    glUseProgram(program);
    glUniform1f(glGetUniformLocation(program, "Taper"), 0.0f);
    glUniform1f(glGetUniformLocation(program, "TaperCen"), 0.0f);

    const int pixel = ProbeSize / 2;
    double centre = (pixel + 0.5) * 2.0 * ProbeExtent / ProbeSize - ProbeExtent;
    Vec3 seen{centre, centre, -2.0};
    Vec3 halfVector = normalized(add(normalized({1.0, 1.0, 1.0}), normalized(scale(seen, -1.0))));
    struct Case {
        const char* what;
        bool front;
        Vec3 normal;  // as given with the vertices
        Vec3 lit;     // the normal the shading must use
    };
    const Case cases[] = {
        {"front, facing away from the light", true, {0, 0, -1}, {0, 0, -1}},
        {"front, towards the light", true, normalized({1, 1, 1}), normalized({1, 1, 1})},
        {"front, along the half vector", true, halfVector, halfVector},
        {"back, normal reversed towards the eye", false, {0, 0, -1}, {0, 0, 1}},
        {"back, reversed away from the light", false, {0, 0, 1}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Counter-clockwise on screen for a front face.
        const double corners[3][2] = {{-2.0, -2.0}, {2.0, -2.0}, {0.0, 2.5}};
        glBegin(GL_TRIANGLES);
        glNormal3d(c.normal.x, c.normal.y, c.normal.z);
        for (int i = 0; i < 3; ++i) {
            int k = c.front ? i : 2 - i;
            glVertex3d(corners[k][0], corners[k][1], -2.0);
        }
        glEnd();
        float rgba[4];
        readColour(pixel, pixel, rgba);
        Vec3 expected = expectedColour(c.lit, seen);
        EXPECT_TRUE(nearVec({rgba[0], rgba[1], rgba[2]}, expected, 2.0e-3));
        EXPECT_NEAR(rgba[3], 1.0, 1.0e-6) << "alpha of the diffuse material";
    }
    glUseProgram(0);
}
