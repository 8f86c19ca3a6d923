// The binary glTF of a shape, made by tinygltf: the buffer holds the
// positions, the normals and the indices, one buffer view and accessor
// each, and one node shows the mesh.
#include "tools/shape/gltf_bytes.h"

#include <algorithm>

#include <tiny_gltf.h>

#include <cstring>
#include <sstream>

namespace {

// Appends `size` bytes to the model's one buffer and returns the index of the new view, which
// addAccessor takes. The buffer must exist already, which glbBytes sees to with its resize.
int addView(tinygltf::Model* model, const void* data, std::size_t size, int target)
{
    tinygltf::Buffer& buffer = model->buffers[0];
    // Each view starts on four bytes, as the format wants.
    while (buffer.data.size() % 4 != 0) {
        // Floats and 32-bit indices always end on a multiple of four, so nothing is added for
        // them; after a 6-byte view two zeros would follow.
        buffer.data.push_back(0);
    }
    tinygltf::BufferView view;
    view.buffer = 0;
    // The offset is read after the padding and before the bytes go in, so it is where this view's
    // own data begins.
    view.byteOffset = buffer.data.size();
    view.byteLength = size;
    view.target = target;
    const auto* bytes = static_cast<const unsigned char*>(data);
    buffer.data.insert(buffer.data.end(), bytes, bytes + size);
    model->bufferViews.push_back(view);
    return static_cast<int>(model->bufferViews.size()) - 1;
}

// `count` is in elements of `type`, not in floats or bytes: 12 floats of positions are 4 elements
// of VEC3. No offset or stride is set, so the elements are read tightly packed from the start of
// the view.
int addAccessor(tinygltf::Model* model, int view, int componentType, std::size_t count, int type)
{
    tinygltf::Accessor accessor;
    accessor.bufferView = view;
    accessor.componentType = componentType;
    accessor.count = count;
    accessor.type = type;
    model->accessors.push_back(accessor);
    return static_cast<int>(model->accessors.size()) - 1;
}

}  // namespace

// On failure `*bytes` is left as it was and only `*why` is set.
bool glbBytes(const ShapeMesh& mesh, std::string* bytes, std::string* why)
{
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "Plasticarium";
    model.buffers.resize(1);
    const std::size_t vertices = shapeVertexCount(mesh);
    const int positionView =
        addView(&model, mesh.positions.data(), mesh.positions.size() * sizeof(float),
                TINYGLTF_TARGET_ARRAY_BUFFER);
    const int normalView = addView(&model, mesh.normals.data(), mesh.normals.size() * sizeof(float),
                                   TINYGLTF_TARGET_ARRAY_BUFFER);
    const int indexView =
        addView(&model, mesh.indices.data(), mesh.indices.size() * sizeof(std::uint32_t),
                TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    const int position = addAccessor(&model, positionView, TINYGLTF_COMPONENT_TYPE_FLOAT, vertices,
                                     TINYGLTF_TYPE_VEC3);
    // The bounds of the positions, which the format asks for.
    tinygltf::Accessor& bounded = model.accessors[static_cast<std::size_t>(position)];
    // The limits start inside out, so the first vertex replaces both: x values of -1 and 2 end as
    // minimum -1 and maximum 2. `bounded` refers into model.accessors, where a further addAccessor
    // may move the elements, so the bounds are filled in before the next one is added.
    bounded.minValues = {1e30, 1e30, 1e30};
    bounded.maxValues = {-1e30, -1e30, -1e30};
    for (std::size_t v = 0; v < vertices; ++v) {
        for (int axis = 0; axis < 3; ++axis) {
            const double value = mesh.positions[3 * v + static_cast<std::size_t>(axis)];
            bounded.minValues[axis] = std::min(bounded.minValues[axis], value);
            bounded.maxValues[axis] = std::max(bounded.maxValues[axis], value);
        }
    }
    const int normal = addAccessor(&model, normalView, TINYGLTF_COMPONENT_TYPE_FLOAT, vertices,
                                   TINYGLTF_TYPE_VEC3);
    // The count is of indices, not of triangles or segments: two triangles give 6.
    const int indices = addAccessor(&model, indexView, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                    mesh.indices.size(), TINYGLTF_TYPE_SCALAR);
    tinygltf::Primitive primitive;
    // Attributes and indices name accessors, not buffer views.
    primitive.attributes["POSITION"] = position;
    primitive.attributes["NORMAL"] = normal;
    primitive.indices = indices;
    primitive.mode = mesh.lines ? TINYGLTF_MODE_LINE : TINYGLTF_MODE_TRIANGLES;
    tinygltf::Mesh shape;
    shape.name = "Plasticarium";
    shape.primitives.push_back(primitive);
    model.meshes.push_back(shape);
    tinygltf::Node node;
    node.mesh = 0;
    model.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.nodes.push_back(0);
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    std::ostringstream stream;
    tinygltf::TinyGLTF writer;
    // The two flags are no pretty printing and binary output. The buffer has no URI, so its bytes
    // go into the .glb itself.
    if (!writer.WriteGltfSceneToStream(&model, stream, false, true)) {
        *why = "tinygltf could not write the model";
        return false;
    }
    *bytes = stream.str();
    return true;
}
