#version 110
// The viewer's fragment shader before it was specialised to the fixed state:
// a positional light and distinct back materials are handled too. The
// benchmark draws with it beside fragment.frag, to show what that costs.
// Per-pixel Blinn-Phong lighting of the deformed model from light 0, the
// front and back materials and the light model, as the fixed-function state
// holds them. Both faces are lit: a back face uses the back material and the
// reversed normal.

varying vec3 eyeNormal;    // deformed normal, eye space, not normalised
varying vec3 eyePosition;  // deformed position, eye space

void main()
{
    vec3 n = normalize(eyeNormal);
    vec4 ambient = gl_FrontMaterial.ambient;
    vec4 diffuse = gl_FrontMaterial.diffuse;
    vec4 specular = gl_FrontMaterial.specular;
    vec4 emission = gl_FrontMaterial.emission;
    float shininess = gl_FrontMaterial.shininess;
    if (!gl_FrontFacing) {
        n = -n;
        ambient = gl_BackMaterial.ambient;
        diffuse = gl_BackMaterial.diffuse;
        specular = gl_BackMaterial.specular;
        emission = gl_BackMaterial.emission;
        shininess = gl_BackMaterial.shininess;
    }

    // Direction towards the light: fixed for a directional light (w = 0),
    // from this point for a positional one, which also fades with distance.
    vec4 lightPos = gl_LightSource[0].position;
    vec3 l;
    float attenuation = 1.0;
    if (lightPos.w == 0.0) {
        l = normalize(lightPos.xyz);
    } else {
        vec3 toLight = lightPos.xyz / lightPos.w - eyePosition;
        float dist = length(toLight);
        l = toLight / dist;
        attenuation = 1.0 / (gl_LightSource[0].constantAttenuation
                             + gl_LightSource[0].linearAttenuation * dist
                             + gl_LightSource[0].quadraticAttenuation * dist * dist);
    }
    vec3 v = normalize(-eyePosition);

    float diffuseCos = max(dot(n, l), 0.0);
    vec4 lit = ambient * gl_LightSource[0].ambient
             + diffuseCos * diffuse * gl_LightSource[0].diffuse;
    if (diffuseCos > 0.0) {
        vec3 h = normalize(l + v);
        float specularCos = max(dot(n, h), 0.0);
        lit += pow(specularCos, shininess) * specular * gl_LightSource[0].specular;
    }
    vec4 colour = emission + ambient * gl_LightModel.ambient + attenuation * lit;
    gl_FragColor = vec4(colour.rgb, diffuse.a);
}
