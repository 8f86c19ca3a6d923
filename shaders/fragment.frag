#version 110
// Per-pixel Blinn-Phong lighting of the deformed model from light 0 and the
// light model, for the state the viewer fixes at start-up: light 0 is
// directional (w = 0, so no attenuation and one direction for every pixel)
// and the front and back materials are the same. Both faces are lit: a back
// face takes the reversed normal. llvmpipe runs both sides of every branch,
// so the cases that state never reaches are left out rather than tested.

varying vec3 eyeNormal;    // deformed normal, eye space, not normalised
varying vec3 eyePosition;  // deformed position, eye space

void main()
{
    vec3 n = normalize(eyeNormal);
    if (!gl_FrontFacing) {
        n = -n;
    }
    vec3 l = normalize(gl_LightSource[0].position.xyz);
    vec3 v = normalize(-eyePosition);

    float diffuseCos = max(dot(n, l), 0.0);
    vec4 lit = gl_FrontMaterial.ambient * gl_LightSource[0].ambient
             + diffuseCos * gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;
    // The specular term of a face turned away from the light is 0.
    float lightFacing = diffuseCos > 0.0 ? 1.0 : 0.0;
    float specularCos = max(dot(n, normalize(l + v)), 0.0);
    lit += lightFacing * pow(specularCos, gl_FrontMaterial.shininess) * gl_FrontMaterial.specular
         * gl_LightSource[0].specular;
    vec4 colour = gl_FrontMaterial.emission + gl_FrontMaterial.ambient * gl_LightModel.ambient
                + lit;
    gl_FragColor = vec4(colour.rgb, gl_FrontMaterial.diffuse.a);
}
