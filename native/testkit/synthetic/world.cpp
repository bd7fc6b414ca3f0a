#include "synthetic/world.hpp"

#include "plausible_read.hpp"

namespace tessary::testkit::synthetic {

namespace {

// One person object: the class pointer, then at the anchor the index and the uid twice.
std::uint64_t lay_out_person(ImageBuilder& builder, std::uint64_t vtable, std::uint32_t index,
                             std::uint32_t uid) {
    std::uint64_t object = builder.allocate(PERSON_BYTES);
    std::uint64_t anchor = object + PERSON_CLASS_POINTER + 8;
    builder.write_pointer(anchor - 8, vtable);
    builder.write_u32(anchor, index);
    builder.write_u32(anchor + 4, uid);
    builder.write_u32(anchor + 8, uid);
    return anchor;
}

} // namespace

std::vector<std::string> world_classes() {
    return {std::string(PLAYER_CLASS),           std::string(STAFF_CLASS),
            std::string(PLAYER_AND_STAFF_CLASS), std::string(HUMAN_CLASS),
            std::string(CONTRACT_CLASS),         std::string(TEAM_CLASS),
            std::string(NATIONAL_TEAM_CLASS),    std::string(NATION_MANAGER_CLASS)};
}

ModuleVersion default_version(Edition edition) {
    return edition == Edition::Fm27 ? ModuleVersion{27, 0, 0, "27.0.0+2486695"}
                                    : ModuleVersion{26, 1, 2, "26.1.2.0"};
}

World build_world(const WorldOptions& options) {
    ImageBuilder builder(options.module_base, options.heap_base);
    builder.set_version(options.version);
    for (const auto& name : world_classes())
        builder.add_class(name);

    auto generated = make_plausible_read({.seed = options.seed, .players = options.players, .staff = 0});
    World world;
    const std::uint64_t player_table = *builder.vtable_of(std::string(PLAYER_CLASS));
    for (auto& player : generated.players) {
        player.anchor_addr = lay_out_person(builder, player_table, player.index, player.uid);
        world.players.push_back(std::move(player));
    }
    // Staff follow the players with indexes and uids of their own.
    const std::uint64_t staff_table = *builder.vtable_of(std::string(STAFF_CLASS));
    for (std::size_t i = 0; i < options.staff; ++i) {
        auto index = static_cast<std::uint32_t>(options.players + i + 1);
        auto uid = static_cast<std::uint32_t>(900000 + i * 11);
        world.staff_anchors.push_back(lay_out_person(builder, staff_table, index, uid));
    }
    world.image = builder.build();
    return world;
}

} // namespace tessary::testkit::synthetic
