#version 110
// Barr's taper along the vertical y axis: every horizontal slice of the model
// is scaled about the y axis, in x and z, by a factor that falls linearly with
// height:
//     r(y) = 1 - Taper * (y - TaperCen) / 4
// The factor is exactly 1 at the height TaperCen and loses Taper over four
// units of height (the height of the lattice), so the top narrows and the
// bottom widens. With Taper 0..1, TaperCen -2..2 and the models' heights
// -2..2 the factor stays within 0..2: no slice is ever turned inside out.

uniform float Taper;     // 0..1, loss of scale per four units of height
uniform float TaperCen;  // -2..2, the height whose slice keeps its size

varying vec3 eyeNormal;    // deformed normal, eye space, not normalised
varying vec3 eyePosition;  // deformed position, eye space

void main()
{
    vec3 p = gl_Vertex.xyz;
    vec3 n = gl_Normal;

    float slope = -0.25 * Taper;                // dr/dy
    float r = 1.0 + slope * (p.y - TaperCen);
    vec3 q = vec3(r * p.x, p.y, r * p.z);

    // The Jacobian is [[r, slope*x, 0], [0, 1, 0], [0, slope*z, r]]; its
    // cofactor matrix maps the normal to
    //     r * (n.x, r*n.y - slope*(x*n.x + z*n.z), n.z).
    // The common factor r >= 0 does not change the direction and is dropped;
    // the floor keeps the normal defined where a slice shrinks to its axis.
    float rn = max(r, 1.0e-4);
    vec3 m = vec3(n.x, rn * n.y - slope * (p.x * n.x + p.z * n.z), n.z);

    gl_Position = gl_ModelViewProjectionMatrix * vec4(q, 1.0);
    eyePosition = vec3(gl_ModelViewMatrix * vec4(q, 1.0));
    eyeNormal = gl_NormalMatrix * m;
}
