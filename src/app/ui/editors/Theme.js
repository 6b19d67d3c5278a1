.pragma library

// Font sizes and spacing of the editors.
var titleSize = 22
var headlineSize = 13
var bodySize = 13
var calloutSize = 12
var captionSize = 11
var caption2Size = 10
var margin = 16
