"""Hostile cases of opening a deck and of applying a peer's update."""
from run import case  # noqa: F401
