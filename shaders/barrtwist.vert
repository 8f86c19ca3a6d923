#version 110
// Barr's twist about the vertical y axis: every horizontal slice of the model
// turns about the y axis by an angle that grows linearly with height,
//     theta(y) = TwistAngle * y / 2,
// so the slices at y = +2 and y = -2 (the top and bottom of the torus and of
// the lattice) turn by +TwistAngle and -TwistAngle against the unmoved middle
// slice y = 0. Seen from above, a positive angle turns counter-clockwise
// (x towards -z).

uniform float TwistAngle;  // 0..pi/2 radians, the turn at y = 2

varying vec3 eyeNormal;    // deformed normal, eye space, not normalised
varying vec3 eyePosition;  // deformed position, eye space

void main()
{
    vec3 p = gl_Vertex.xyz;
    vec3 n = gl_Normal;

    float rate = 0.5 * TwistAngle;   // radians per unit of height
    float theta = rate * p.y;
    float c = cos(theta);
    float s = sin(theta);
    vec3 q = vec3(c * p.x + s * p.z, p.y, c * p.z - s * p.x);

    // The Jacobian is a rotation about y plus the shear of the changing
    // angle; its determinant is 1 and its cofactor matrix maps the normal to
    // the turned (n.x, n.z) with n.y sheared by rate * (x*n.z - z*n.x).
    vec3 m = vec3(c * n.x + s * n.z,
                  n.y + rate * (p.x * n.z - p.z * n.x),
                  c * n.z - s * n.x);

    gl_Position = gl_ModelViewProjectionMatrix * vec4(q, 1.0);
    eyePosition = vec3(gl_ModelViewMatrix * vec4(q, 1.0));
    eyeNormal = gl_NormalMatrix * m;
}
