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

// One row of four points along x: its value and its s derivative.
void contractRow(int first, vec4 ws, vec4 dws, out vec3 value, out vec3 ds)
{
    vec3 c0 = CLpoints[first];
    vec3 c1 = CLpoints[first + 1];
    vec3 c2 = CLpoints[first + 2];
    vec3 c3 = CLpoints[first + 3];
    value = ws.x * c0 + ws.y * c1 + ws.z * c2 + ws.w * c3;
    ds = dws.x * c0 + dws.y * c1 + dws.z * c2 + dws.w * c3;
}

// One layer of sixteen points at fixed z: its value and its s and t
// derivatives.
void contractLayer(int first, vec4 ws, vec4 dws, vec4 wt, vec4 dwt,
                   out vec3 value, out vec3 ds, out vec3 dt)
{
    vec3 r0, r1, r2, r3, s0, s1, s2, s3;
    contractRow(first, ws, dws, r0, s0);
    contractRow(first + 4, ws, dws, r1, s1);
    contractRow(first + 8, ws, dws, r2, s2);
    contractRow(first + 12, ws, dws, r3, s3);
    value = wt.x * r0 + wt.y * r1 + wt.z * r2 + wt.w * r3;
    ds = wt.x * s0 + wt.y * s1 + wt.z * s2 + wt.w * s3;
    dt = dwt.x * r0 + dwt.y * r1 + dwt.z * r2 + dwt.w * r3;
}

void main()
{
    vec3 p = gl_Vertex.xyz;
    vec3 n = gl_Normal;

    vec3 stu = (p + 0.5 * CoordRange) / CoordRange;
    vec4 ws, dws, wt, dwt, wu, dwu;
    bernstein(stu.x, ws, dws);
    bernstein(stu.y, wt, dwt);
    bernstein(stu.z, wu, dwu);

    vec3 l0, l1, l2, l3, s0, s1, s2, s3, t0, t1, t2, t3;
    contractLayer(0, ws, dws, wt, dwt, l0, s0, t0);
    contractLayer(16, ws, dws, wt, dwt, l1, s1, t1);
    contractLayer(32, ws, dws, wt, dwt, l2, s2, t2);
    contractLayer(48, ws, dws, wt, dwt, l3, s3, t3);

    vec3 q = wu.x * l0 + wu.y * l1 + wu.z * l2 + wu.w * l3;
    // Columns of the Jacobian with respect to model x, y and z.
    vec3 jx = (wu.x * s0 + wu.y * s1 + wu.z * s2 + wu.w * s3) / CoordRange.x;
    vec3 jy = (wu.x * t0 + wu.y * t1 + wu.z * t2 + wu.w * t3) / CoordRange.y;
    vec3 jz = (dwu.x * l0 + dwu.y * l1 + dwu.z * l2 + dwu.w * l3) / CoordRange.z;

    // The cofactor matrix of [jx jy jz] has the columns jy x jz, jz x jx and
    // jx x jy; it maps normals as the inverse transpose does, times the
    // determinant, so a lattice turned inside out turns its normals with it.
    vec3 m = n.x * cross(jy, jz) + n.y * cross(jz, jx) + n.z * cross(jx, jy);

    gl_Position = gl_ModelViewProjectionMatrix * vec4(q, 1.0);
    eyePosition = vec3(gl_ModelViewMatrix * vec4(q, 1.0));
    eyeNormal = gl_NormalMatrix * m;
}
