"""Hostile cases of exporting and rendering a deck."""
from run import case  # noqa: F401
