#!/usr/bin/python3
"""Prints what a screen reader reads of one process's windows over the accessibility bus.

One line per node: role, name, text, description and the names of the nodes that label it,
separated by tabs (tabs and line breaks inside a field are escaped).
"""
import sys

import pyatspi


def clean(value):
    return value.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def text_of(node):
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return ""


def labels_of(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return "|".join(names)


def walk(node, depth=0):
    # A broken or hostile tree must not keep the test waiting.
    if node is None or depth > 64:
        return
    fields = [node.getRoleName(), node.name, text_of(node), node.description, labels_of(node)]
    print("\t".join(clean(f) for f in fields))
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1)


def main():
    pid = int(sys.argv[1])
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            walk(app)
            return 0
    print("no application with process id %d on the accessibility bus" % pid, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
