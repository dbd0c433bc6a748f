"""What every source-map entry of a compile must be, over seeded projects
whose candidates repeat: terms and messages reached by many outputs, a
path shared by two catalogs that define the same term, locales linked with
and without records, and fallbacks. Each entry points into the line of its
own internal id and into its authored text, with lines and columns that
those texts give; entries come in the order of generated locale, internal
id, authored path, authored start and generated start; and no two repeat
one another (same internal id, authored path, generated locale, kind,
authored range and generated range)."""
import json
import random

import pytest

from dravo_core._native import i18n
from test_catalog_unrecorded_source_maps import Project, random_references


def line_column(text, offset):
    """Line and column (in code points) of a byte offset of UTF-8 text."""
    data = text.encode()
    start = data.rfind(b"\n", 0, offset) + 1
    return data.count(b"\n", 0, offset) + 1, len(data[start:offset].decode()) + 1


def shared_path_request(rng, count):
    """Terms reached by every output, defined in two catalogs of one path at
    different precedences, each message choosing its terms at random."""
    en = ["-brand = Brand\n", "-shop = Shop { -brand }\n"]
    low = ["-brand = Marke\n", "-shop = Laden { -brand }\n"]
    high = ["-shop = Laden { -brand }\n", "-brand = Marke\n"]
    for i in range(count):
        terms = " ".join(rng.sample(["{ -shop }", "{ -brand }", "{ -shop }"], rng.randrange(1, 4)))
        refs = f" {{ m{rng.randrange(i)} }}" if i and rng.random() < 0.5 else ""
        en.append(f"# @param {{str}} $name\nm{i} = A{i} {terms}{refs} {{ $name }}\n")
        (low if i % 2 else high).append(f"m{i} = D{i} {terms}{refs} {{ $name }}\n")
    catalogs = [("en", "app/en.ftl", 0, en), ("de", "app/de.ftl", 0, low),
                ("de", "app/de.ftl", 1, high)]
    return json.dumps({
        "schema_version": 1, "active_locales": ["de", "en"],
        "packages": [{"name": "app", "source_locale": "en"}],
        "catalogs": [{"path": path, "package": "app", "layer": f"l{precedence}",
                      "precedence": precedence, "locale": locale, "source": "".join(lines)}
                     for locale, path, precedence, lines in catalogs],
        "fallbacks": {"de": ["en"]}, "formats": {"number": {"plain": {}}}})


def dense_request(rng, count):
    return Project(random_references(rng, count)).request()


def check_entries(text):
    request = json.loads(text)
    sources = {}
    for catalog in request["catalogs"]:
        sources.setdefault(catalog["path"], []).append(catalog["source"])
    artifact = json.loads(i18n.CatalogCompiler().compile(text).artifact_json())
    entries = artifact["source_maps"]
    assert entries
    keys = [(e["generated_locale"], e["internal_id"], e["authored_path"], e["authored_start"],
             e["generated_start"]) for e in entries]
    assert keys == sorted(keys)
    identities = {(e["internal_id"], e["authored_path"], e["generated_locale"], e["kind"],
                   e["authored_start"], e["authored_end"], e["generated_start"],
                   e["generated_end"]) for e in entries}
    assert len(identities) == len(entries)
    for e in entries:
        bundle = artifact["artifacts"][e["generated_locale"]]
        data = bundle.encode()
        line = data.rfind(b"\n", 0, e["generated_start"]) + 1
        assert data.startswith(f"{e['internal_id']} = ".encode(), line), e
        assert e["generated_end"] <= data.index(b"\n", line), e
        assert (e["generated_line"], e["generated_column"]) == \
            line_column(bundle, e["generated_start"]), e
        # A shared path: the entry's authored text is one of its catalogs'.
        assert any((e["authored_line"], e["authored_column"]) == line_column(source,
                                                                             e["authored_start"])
                   and e["authored_end"] <= len(source.encode())
                   for source in sources[e["authored_path"]]), e
    return entries


@pytest.mark.parametrize("seed", range(6))
def test_source_map_entries_of_shared_paths_are_placed_ordered_and_not_repeated(seed):
    rng = random.Random(seed)
    check_entries(shared_path_request(rng, rng.randrange(4, 30)))


@pytest.mark.parametrize("seed", range(3))
def test_source_map_entries_of_dense_projects_are_placed_ordered_and_not_repeated(seed):
    rng = random.Random(100 + seed)
    check_entries(dense_request(rng, rng.randrange(20, 60)))
