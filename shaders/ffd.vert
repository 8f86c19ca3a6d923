#version 110
// Free-form deformation (Sederberg and Parry): the model is carried by the
// trivariate Bernstein (Bezier) volume of the 4 x 4 x 4 lattice CLpoints.
// A model point maps into the parameter cube through CoordRange,
//     (s, t, u) = (p + CoordRange/2) / CoordRange,
// and goes to
//     P(s,t,u) = sum B_i(s) B_j(t) B_k(u) CLpoints[16k + 4j + i].
// The rest lattice lies on the planes -2, -2/3, 2/3, 2 and CoordRange is its
// extent, so at rest P is the identity (cubic Bernstein weights reproduce
// linear functions exactly).
//
// Cost: the weights and their derivatives are found once per axis, and the
// 64 points are contracted one axis at a time (x, then y, then z), the
// position and the three partial derivatives sharing every partial sum.

uniform vec3 CLpoints[64];
uniform vec3 CoordRange;

varying vec3 eyeNormal;    // deformed normal, eye space, not normalised
varying vec3 eyePosition;  // deformed position, eye space

// The four cubic Bernstein weights at t and their derivatives.
void bernstein(float t, out vec4 w, out vec4 dw)
{
    float u = 1.0 - t;
    float tt = t * t;
    float uu = u * u;
    w = vec4(uu * u, 3.0 * t * uu, 3.0 * tt * u, tt * t);
    dw = vec4(-3.0 * uu, 3.0 * u * (u - 2.0 * t), 3.0 * t * (2.0 * u - t), 3.0 * tt);
}

// A weighted sum of four terms, and the weighted sum of the four points of
// the lattice row along x that starts at element F. F is always a constant
// expression, so every CLpoints element is read at a fixed index (Mesa's
// llvmpipe runs the shader a good deal faster that way than through a
// helper function taking the index as a parameter).
#define SUM4(W, A, B, C, D) ((W).x * (A) + (W).y * (B) + (W).z * (C) + (W).w * (D))
#define ROW(W, F) SUM4(W, CLpoints[F], CLpoints[(F) + 1], CLpoints[(F) + 2], CLpoints[(F) + 3])

void main()
{
    vec3 p = gl_Vertex.xyz;
    vec3 n = gl_Normal;

    // (p + CoordRange/2) / CoordRange, with one division per axis; the
    // derivative weights take the 1/CoordRange of d(s,t,u)/d(x,y,z) at once.
    vec3 perUnit = 1.0 / CoordRange;
    vec3 stu = p * perUnit + 0.5;
    vec4 ws, dws, wt, dwt, wu, dwu;
    bernstein(stu.x, ws, dws);
    bernstein(stu.y, wt, dwt);
    bernstein(stu.z, wu, dwu);
    dws *= perUnit.x;
    dwt *= perUnit.y;
    dwu *= perUnit.z;

    // Layer k of sixteen points at fixed z (the first digit in the names):
    // its rows along x, r (value) and e (x derivative), then along y the
    // layer's value l and its x and y derivatives s and t.
    vec3 r00 = ROW(ws, 0), r01 = ROW(ws, 4), r02 = ROW(ws, 8), r03 = ROW(ws, 12);
    vec3 e00 = ROW(dws, 0), e01 = ROW(dws, 4), e02 = ROW(dws, 8), e03 = ROW(dws, 12);
    vec3 l0 = SUM4(wt, r00, r01, r02, r03);
    vec3 s0 = SUM4(wt, e00, e01, e02, e03);
    vec3 t0 = SUM4(dwt, r00, r01, r02, r03);

    vec3 r10 = ROW(ws, 16), r11 = ROW(ws, 20), r12 = ROW(ws, 24), r13 = ROW(ws, 28);
    vec3 e10 = ROW(dws, 16), e11 = ROW(dws, 20), e12 = ROW(dws, 24), e13 = ROW(dws, 28);
    vec3 l1 = SUM4(wt, r10, r11, r12, r13);
    vec3 s1 = SUM4(wt, e10, e11, e12, e13);
    vec3 t1 = SUM4(dwt, r10, r11, r12, r13);

    vec3 r20 = ROW(ws, 32), r21 = ROW(ws, 36), r22 = ROW(ws, 40), r23 = ROW(ws, 44);
    vec3 e20 = ROW(dws, 32), e21 = ROW(dws, 36), e22 = ROW(dws, 40), e23 = ROW(dws, 44);
    vec3 l2 = SUM4(wt, r20, r21, r22, r23);
    vec3 s2 = SUM4(wt, e20, e21, e22, e23);
    vec3 t2 = SUM4(dwt, r20, r21, r22, r23);

    vec3 r30 = ROW(ws, 48), r31 = ROW(ws, 52), r32 = ROW(ws, 56), r33 = ROW(ws, 60);
    vec3 e30 = ROW(dws, 48), e31 = ROW(dws, 52), e32 = ROW(dws, 56), e33 = ROW(dws, 60);
    vec3 l3 = SUM4(wt, r30, r31, r32, r33);
    vec3 s3 = SUM4(wt, e30, e31, e32, e33);
    vec3 t3 = SUM4(dwt, r30, r31, r32, r33);

    // Along z: the position and the columns of the Jacobian with respect to
    // model x, y and z.
    vec3 q = SUM4(wu, l0, l1, l2, l3);
    vec3 jx = SUM4(wu, s0, s1, s2, s3);
    vec3 jy = SUM4(wu, t0, t1, t2, t3);
    vec3 jz = SUM4(dwu, l0, l1, l2, l3);

    // The cofactor matrix of [jx jy jz] has the columns jy x jz, jz x jx and
    // jx x jy; it maps normals as the inverse transpose does, times the
    // determinant, so a lattice turned inside out turns its normals with it.
    vec3 m = n.x * cross(jy, jz) + n.y * cross(jz, jx) + n.z * cross(jx, jy);

    gl_Position = gl_ModelViewProjectionMatrix * vec4(q, 1.0);
    eyePosition = vec3(gl_ModelViewMatrix * vec4(q, 1.0));
    eyeNormal = gl_NormalMatrix * m;
}
