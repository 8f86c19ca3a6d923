#include "tools/shape/assimp_bytes.h"

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/mesh.h>
#include <assimp/scene.h>

namespace {

// The exporters' names in Assimp: PLY and STL binary, which hold the floats
// exactly, and OBJ without a material file beside it (one file).
const char* exporterOf(OutputFormat format)
{
    switch (format) {
    case FormatObj:
        return "objnomtl";
    case FormatPly:
        return "plyb";
    case FormatStl:
        return "stlb";
    default:
        return nullptr;
    }
}

// The scene owns what it holds and frees it with itself.
void fillScene(const ShapeMesh& mesh, aiScene* scene)
{
    auto* shape = new aiMesh();
    shape->mName.Set("Plasticarium");
    shape->mPrimitiveTypes = mesh.lines ? aiPrimitiveType_LINE : aiPrimitiveType_TRIANGLE;
    const auto vertices = static_cast<unsigned>(shapeVertexCount(mesh));
    shape->mNumVertices = vertices;
    shape->mVertices = new aiVector3D[vertices];
    shape->mNormals = new aiVector3D[vertices];
    for (unsigned v = 0; v < vertices; ++v) {
        const float* position = &mesh.positions[3 * static_cast<std::size_t>(v)];
        const float* normal = &mesh.normals[3 * static_cast<std::size_t>(v)];
        shape->mVertices[v] = aiVector3D(position[0], position[1], position[2]);
        shape->mNormals[v] = aiVector3D(normal[0], normal[1], normal[2]);
    }
    const unsigned corners = mesh.lines ? 2 : 3;
    const auto faces = static_cast<unsigned>(shapeElementCount(mesh));
    shape->mNumFaces = faces;
    shape->mFaces = new aiFace[faces];
    for (unsigned f = 0; f < faces; ++f) {
        aiFace& face = shape->mFaces[f];
        face.mNumIndices = corners;
        face.mIndices = new unsigned[corners];
        for (unsigned c = 0; c < corners; ++c) {
            face.mIndices[c] = mesh.indices[static_cast<std::size_t>(f) * corners + c];
        }
    }
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh* [1] { shape };
    // Every scene has a material, which the exporters read.
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial* [1] { new aiMaterial() };
    scene->mRootNode = new aiNode("Plasticarium");
    scene->mRootNode->mNumMeshes = 1;
    scene->mRootNode->mMeshes = new unsigned[1]{0};
}

}  // namespace

bool assimpBytes(const ShapeMesh& mesh, OutputFormat format, std::string* bytes, std::string* why)
{
    const char* exporter = exporterOf(format);
    if (exporter == nullptr) {
        *why = "Assimp writes no such format here";
        return false;
    }
    aiScene scene;
    fillScene(mesh, &scene);
    // No post-processing asked for: the mesh is welded already, and Assimp
    // writes a scene without its non-verbose flag vertex for vertex.
    Assimp::Exporter writer;
    const aiExportDataBlob* blob = writer.ExportToBlob(&scene, exporter, 0);
    if (blob == nullptr) {
        *why = std::string("Assimp could not write the model: ") + writer.GetErrorString();
        return false;
    }
    // One file, and nothing beside it.
    if (blob->next != nullptr) {
        *why = "Assimp wrote more than one file for the model";
        return false;
    }
    bytes->assign(static_cast<const char*>(blob->data), blob->size);
    return true;
}
