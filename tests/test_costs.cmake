# Read by ctest after the tests are listed: the tests that take longest under the
# sanitizers, with their seconds in a full parallel run on eight cores. ctest
# starts the tests in decreasing COST; a fresh tree has no timings of its own, so
# without these the longest tests would start last, in name order, and run on
# alone at the end. A name that no longer exists is passed over; the figures
# only order the start, they limit nothing. A value-parameterized test goes by
# ctest's whole name, its printed value included (none here prints an address).
set(kro_test_costs
  "ClockSteps/MusicHeadless.TheShowsMusicPlaysThroughTheWavOutput/17ms  # GetParam() = 17" 179
  GeneratedWorldFramesTest.SixtyFramesThroughTheBuiltWorld 123
  ProgramTest.WithoutDataEachRowTellsOfItsFilesAndTheShowEnds 75
  KroScenesTest.EachSceneEndsByTimeSpaceEscapeAndQuitWithTheWorldEmptied 62
  ShowWithoutSomeFiles.TellsEachInSequenceOrderAndPlaysOn 48
  PaonSceneTest.KeysActOncePerDrawnFrameWhateverTheFrameTime 45
  MosaicDataTest.UnusableDataSkipsThePartsThatNeedIt 45
  MosaicSceneTest.EachPartMakesItsTexturesAndDrawsTheMosaic 37
  PhysicsScenesData.BolBallsStayInTheTroughForSixteenSeconds 35
  ToreSceneTest.KeysActOncePerFrameWhateverTheFrameTime 28
  "EachFile/MissingDataTest.ReadersTellItOnceAndTheNextRowPlays/BouquetTex3PngMissing  # GetParam() = BouquetTex3PngMissing" 27
  MosaicSceneTest.ExitsByTimeEscapeAndQuitButNotSpace 27
  PageSceneTest.ExitsByTimeSpaceEscapeAndQuit 26
  LionneSceneTest.TheCameraDriftsBackUpToTwenty 25
  MosaicSceneTest.RunTwiceLeavesOnlyWhatTheNextPartReplaces 24
  BolSceneTest.TheLoadingPictureComesBeforeTheSceneAndEscapeEndsItUnloaded 24
  PageSceneTest.PageKeysMoveTheEyeWithinDistanceFive 24
  SceneRefusalTest.AnAtlasOutOfPages 23
  "EachFile/MissingDataTest.ReadersTellItOnceAndTheNextRowPlays/CodePngOf512x384  # GetParam() = CodePngOf512x384" 23
  MosaicSceneTest.AZeroSettlingTimeShowsTheSettledMosaic 22
  StarsSceneTest.AnIntroPictureIsShownAroundTheLoadAndReleased 20
)
while(kro_test_costs)
  list(POP_FRONT kro_test_costs test seconds)
  set_tests_properties("${test}" PROPERTIES COST ${seconds})
endwhile()
