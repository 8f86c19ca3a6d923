#version 110
// Barr's bend of the horizontal x axis, curling in the x-y plane (the plane
// of the screen from the start camera). The x axis is wound onto a circle of
// radius 1/BendRate whose centre lies at (BendCen, 1/BendRate): the point of
// the axis at x = BendCen stays in place, and the axis turns by
// BendRate * (x - BendCen) radians at x, so both ends rise. Lines parallel to
// y stay straight and point at the centre of the circle; z is unchanged.
//
// With d = x - BendCen and theta = BendRate * d:
//     X = x + (sin(theta)/BendRate - d) - y * sin(theta)
//     Y = (1 - cos(theta))/BendRate + y * cos(theta)
// Both quotients are written as d times a ratio that tends to 1 (or 0) as the
// rate goes to 0, so the bend is smooth there and exactly the identity at 0.

uniform float BendRate;  // 0..0.5, curvature of the bent axis (radians per unit)
uniform float BendCen;   // -2..2, the x position that stays where it is

varying vec3 eyeNormal;    // deformed normal, eye space, not normalised
varying vec3 eyePosition;  // deformed position, eye space

// sin(t)/t; near 0 from its series, so that t = 0 (rate 0) divides nothing.
float sinc(float t)
{
    return abs(t) < 1.0e-3 ? 1.0 - t * t / 6.0 : sin(t) / t;
}

void main()
{
    vec3 p = gl_Vertex.xyz;
    vec3 n = gl_Normal;

    float d = p.x - BendCen;
    float theta = BendRate * d;
    float s = sin(theta);
    float c = cos(theta);
    float halfTheta = 0.5 * theta;
    float arcX = d * sinc(theta);                        // sin(theta)/BendRate
    float arcY = d * sin(halfTheta) * sinc(halfTheta);  // (1 - cos(theta))/BendRate
    vec3 q = vec3(p.x + (arcX - d) - p.y * s, arcY + p.y * c, p.z);

    // The Jacobian is the rotation by theta in the x-y plane times
    // diag(a, 1, 1) with a = 1 - BendRate*y (the stretch along the bent
    // axis), so its cofactor matrix maps the normal to R(theta)(n.x, a n.y,
    // a n.z). The models stay below the centre of the circle (y <= 2 <=
    // 1/BendRate), so a >= 0; the floor keeps the normal defined where a
    // slice shrinks into the centre.
    float a = max(1.0 - BendRate * p.y, 1.0e-4);
    vec3 m = vec3(c * n.x - s * a * n.y, s * n.x + c * a * n.y, a * n.z);

    gl_Position = gl_ModelViewProjectionMatrix * vec4(q, 1.0);
    eyePosition = vec3(gl_ModelViewMatrix * vec4(q, 1.0));
    eyeNormal = gl_NormalMatrix * m;
}
